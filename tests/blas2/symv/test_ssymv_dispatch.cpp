// The SSYMV dispatcher reaches the variant of each CPU type (the
// reproducible one on the def and mc types when the mode is on) and ends the
// process on an unsupported type; in the reproducible mode the mc3 and avx
// variants take their own reproducible roads. Each case runs in a fresh
// process, since the type, the mode and the slot are fixed once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "blas2/level2.h"
#include "blas2/symv/symv_cases.h"
#include "support/child.h"

namespace test_ssymv_dispatch {

namespace {

using namespace symv_test;
using qvn_test::target;

// QVN_DEBUG_CPU_TYPE names an instruction-set level: 8 is the many-core
// type, 6 the avx2 one.
struct row {
  const char* code;
  const char* cbwr;
  target t;
  qvn::ssymv_fn fn;
};

const row rows[] = {
    {"7", nullptr, target::avx512, &qvn::avx512::ssymv_avx512},
    {"8", nullptr, target::avx512_tkr, &qvn::avx512_tkr::ssymv_avx512_tkr},
    {"6", nullptr, target::avx2, &qvn::avx2::ssymv_avx2},
    {"4", nullptr, target::avx, &qvn::avx::ssymv_avx},
    {"3", nullptr, target::mc3, &qvn::mc3::ssymv_mc3},
    {"3", "COMPATIBLE", target::mc3, &qvn::mc3::ssymv_cbwr_path_mc3},
    {"2", nullptr, target::mc, &qvn::mc::ssymv_mc},
    {"2", "COMPATIBLE", target::cbwr, &qvn::cbwr::ssymv_cbwr},
    {"0", nullptr, target::def, &qvn::def::ssymv_def},
    {"0", "AUTO", target::cbwr, &qvn::cbwr::ssymv_cbwr},
};

// Calls on which SSYMV and the member give different bits. The problems
// tell the members apart: y off a 16-byte boundary (aligned against
// reproducible sweeps, four against eight lanes), and the lower case where
// the two sixteen-lane sum trees part.
int disagreements(qvn::ssymv_fn member) {
  int bad = 0;
  for (char u : {'U', 'L'})
    for (int ysh : {1, 3}) {
      problem p;
      p.uplo = u, p.n = 45, p.lda = 47, p.ysh = ysh, p.incx = ysh == 3 ? -2 : 1;
      p.fill(static_cast<uint32_t>(ysh));
      bad += !same_bits(p.run(&qvn::SSYMV), p.run(member));
    }
  problem q;
  q.uplo = 'L', q.n = 8, q.lda = 8, q.alpha = 1.0f, q.beta = 0.0f;
  q.a.assign(64, 0.0f), q.x.assign(8, 1.0f), q.y.assign(8, 0.0f);
  q.a[0] = 1e8f, q.a[4] = 1.0f, q.a[6] = -1e8f;
  bad += !same_bits(q.run(&qvn::SSYMV), q.run(member));
  return bad;
}

TEST(SsymvDispatch, EachCpuTypeReachesItsVariant) {
  for (const row& r : rows) {
    if (!qvn_test::can_run(r.t)) {
      std::printf("code %s left out: this processor cannot run the %s target\n", r.code,
                  qvn_test::target_name(r.t));
      continue;
    }
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", r.code}};
    if (r.cbwr) env.push_back({"QVN_CBWR", r.cbwr});
    const qvn_test::child_result res =
        qvn_test::run_in_child([&] { std::exit(disagreements(r.fn)); }, env);
    EXPECT_EQ(res.exit_code, 0) << "code " << r.code << (r.cbwr ? " with the mode on" : "") << ": "
                                << res.out;
  }
}

TEST(SsymvDispatch, UnsupportedCpuEndsTheProcess) {
  const qvn_test::child_result r = qvn_test::run_in_child(
      [] {
        const int64_t n = 1, inc = 1;
        const float a = 1, x = 1, al = 1, be = 0;
        float y = 0;
        qvn::SSYMV("U", &n, &al, &a, &n, &x, &inc, &be, &y, &inc, 1);
        std::printf("still running\n");
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
}

// Once filled, the slot is used as it stands, and every argument (the
// trailing length included) reaches the variant unchanged.
struct recorded {
  const void* p[10];
  int32_t len;
  int calls;
} g_rec;
void recorder(QVN_SSYMV_ARGS) {
  const void* p[10] = {uplo, n, alpha, a, lda, x, incx, beta, y, incy};
  std::memcpy(g_rec.p, p, sizeof p);
  g_rec.len = uplo_len;
  ++g_rec.calls;
}

TEST(SsymvDispatch, SlotIsFilledOnceAndArgumentsPassThrough) {
  if (!qvn_test::can_run(target::avx512)) {
    std::printf("left out: this processor cannot run the avx512 target\n");
    return;
  }
  const qvn_test::child_result r = qvn_test::run_in_child(
      [] {
        int bad = 0;
        bad += qvn::ssymv_slot.load() != nullptr;
        const int64_t n = 3, lda = 3, inc = 1;
        const float al = 1, be = 0, a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, x[3] = {1, 1, 1};
        float y[3];
        qvn::SSYMV("U", &n, &al, a, &lda, x, &inc, &be, y, &inc, 1);
        bad += 2 * (qvn::ssymv_slot.load() != &qvn::avx512::ssymv_avx512);
        qvn::ssymv_slot.store(&recorder);
        qvn::SSYMV("L", &n, &al, a, &lda, x, &inc, &be, y, &inc, 7);
        const void* want[10] = {nullptr, &n, &al, a, &lda, x, &inc, &be, y, &inc};
        for (int k = 1; k < 10; ++k) bad += 4 * (g_rec.p[k] != want[k]);
        bad += 8 * (g_rec.len != 7 || g_rec.calls != 1);
        std::exit(bad);
      },
      {{"QVN_DEBUG_CPU_TYPE", "7"}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
}

struct sweep_member {
  const char* name;
  target isa;
  qvn::ssymv_fn fn;
};
const sweep_member mc3_entry{"mc3", target::mc3, &qvn::mc3::ssymv_mc3};
const sweep_member avx_entry{"avx", target::avx, &qvn::avx::ssymv_avx};
const sweep_member mc3_path{"cbwr_path_mc3", target::mc3, &qvn::mc3::ssymv_cbwr_path_mc3};
const sweep_member avx_path{"cbwr_path_avx", target::avx, &qvn::avx::ssymv_cbwr_path_avx};
const sweep_member* entries[] = {&mc3_entry, &avx_entry};
const sweep_member* paths[] = {&mc3_path, &avx_path};
bool runs(const sweep_member& m) { return qvn_test::can_run_case(m.isa, "SSYMV member", m.name); }

// In the reproducible mode the mc3 and avx entries take their own
// reproducible roads.
TEST(SsymvDispatch, ModeOnTakesTheReproducibleRoadsOfMc3AndAvx) {
  for (int i : {0, 1}) {
    const sweep_member& m = *entries[i];
    const sweep_member& path = *paths[i];
    if (!runs(m)) continue;
    const qvn_test::child_result r = qvn_test::run_in_child(
        [&] {
          int bad = 0;
          for (int ysh : {1, 3}) {
            problem p;
            p.uplo = 'U', p.n = 45, p.lda = 45, p.ysh = ysh;
            p.fill(4);
            bad += !same_bits(p.run(m.fn), p.run(path.fn));
          }
          std::exit(bad);
        },
        {{"QVN_CBWR", "COMPATIBLE"}});
    EXPECT_EQ(r.exit_code, 0) << m.name << ": " << r.out;
  }
}

}  // namespace

}  // namespace test_ssymv_dispatch
