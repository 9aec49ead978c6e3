// The two dispatchers of the tridiagonal-reduction kernels: each CPU type
// reaches its member (def and mc whatever the reproducibility mode), an
// unsupported type ends the process with its message, the slots fill
// independently and once, and every argument, the trailing length included,
// reaches the member unchanged. Each case runs in a fresh process, since
// the type, the mode and the slots are fixed once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "blas2/level2.h"
#include "blas2/trd/trd_cases.h"
#include "support/child.h"

namespace test_trd_dispatch {

namespace {

using namespace trd_test;

// QVN_DEBUG_CPU_TYPE names an instruction-set level: 8 is the many-core
// type, 6 the avx2 one.
struct row {
  const char* level;
  const char* cbwr;
  const char* member;
};
const row rows[] = {
    {"7", nullptr, "avx512"},  {"8", nullptr, "avx512_tkr"}, {"6", nullptr, "avx2"},
    {"4", nullptr, "avx"},     {"3", nullptr, "mc3"},        {"2", nullptr, "mc"},
    {"2", "COMPATIBLE", "mc"}, {"0", nullptr, "def"},        {"0", "AUTO", "def"},
};

const member& by_name(const char* name) {
  for (const member& m : members())
    if (std::strcmp(m.name, name) == 0) return m;
  std::abort();
}

TEST(TrdDispatch, EachCpuTypeReachesItsMember) {
  for (const row& r : rows) {
    const member& m = by_name(r.member);
    if (!qvn_test::can_run_case(m.isa, "CPU level", r.level)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", r.level}};
    if (r.cbwr) env.push_back({"QVN_CBWR", r.cbwr});
    const qvn_test::child_result res = qvn_test::run_in_child(
        [&] {
          int bad = 0;
          const int64_t n = 5, one = 1;
          const float a[25] = {}, x[5] = {}, al = 1, be = 0;
          float y[5], b[25] = {};
          qvn::ssymv_trd_dispatch("U", &n, &n, &al, a, &n, x, &one, &be, y, &one, 1);
          bad += qvn::ssymv_trd_slot.load() != m.symv;
          // The first call of one dispatcher leaves the other's slot empty.
          bad += 2 * (qvn::ssyr2_trd_slot.load() != nullptr);
          qvn::ssyr2_trd_dispatch("L", &n, &n, &al, x, &one, x, &one, b, &n, 1);
          bad += 4 * (qvn::ssyr2_trd_slot.load() != m.syr2);
          std::exit(bad);
        },
        env);
    EXPECT_EQ(res.exit_code, 0) << "level " << r.level << (r.cbwr ? " with the mode on" : "")
                                << ": " << res.out;
  }
}

TEST(TrdDispatch, UnsupportedCpuEndsTheProcess) {
  for (int which : {0, 1}) {
    const qvn_test::child_result r = qvn_test::run_in_child(
        [which] {
          const int64_t n = 1, inc = 1;
          const float a = 1, x = 1, al = 1, be = 0;
          float y = 0, b = 0;
          if (which == 0)
            qvn::ssymv_trd_dispatch("U", &n, &n, &al, &a, &n, &x, &inc, &be, &y, &inc, 1);
          else
            qvn::ssyr2_trd_dispatch("U", &n, &n, &al, &x, &inc, &x, &inc, &b, &n, 1);
          std::printf("still running\n");
        },
        {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(r.exit_code, 1) << which;
    EXPECT_EQ(r.out, "Orvex QVN ERROR: CPU 1 is not supported.\n") << which;
  }
}

// Recording stand-ins put in the filled slots: the arguments arrive as the
// same addresses, the trailing length with its value (5 from the panel
// step, 1 from the unblocked reduction).
struct recorded {
  const void* p[11];
  int64_t len;
  int calls;
} g_rec;
void symv_recorder(QVN_SSYMV_TRD_ARGS) {
  const void* p[11] = {uplo, n, k, alpha, a, lda, x, incx, beta, y, incy};
  std::memcpy(g_rec.p, p, sizeof p);
  g_rec.len = uplo_len, ++g_rec.calls;
}
void syr2_recorder(QVN_SSYR2_TRD_ARGS) {
  const void* p[11] = {uplo, m, n, alpha, x, incx, y, incy, a, lda, nullptr};
  std::memcpy(g_rec.p, p, sizeof p);
  g_rec.len = uplo_len, ++g_rec.calls;
}

TEST(TrdDispatch, FilledSlotsPassEveryArgumentThrough) {
  const qvn_test::child_result r = qvn_test::run_in_child([] {
    int bad = 0;
    const int64_t n = 3, k = 2, lda = 4, inc = 1;
    const float al = 1, be = 0, a[12] = {}, x[3] = {};
    float y[3], b[12] = {};
    qvn::ssymv_trd_dispatch("L", &n, &n, &al, a, &lda, x, &inc, &be, y, &inc, 1);
    qvn::ssyr2_trd_dispatch("L", &n, &n, &al, x, &inc, x, &inc, b, &lda, 1);
    qvn::ssymv_trd_slot.store(&symv_recorder);
    qvn::ssyr2_trd_slot.store(&syr2_recorder);
    const char* lower = "Lower";
    qvn::ssymv_trd_dispatch(lower, &n, &k, &al, a, &lda, x, &inc, &be, y, &inc, 5);
    const void* w1[11] = {lower, &n, &k, &al, a, &lda, x, &inc, &be, y, &inc};
    bad += std::memcmp(g_rec.p, w1, sizeof w1) != 0;
    bad += 2 * (g_rec.len != 5 || g_rec.calls != 1);
    qvn::ssyr2_trd_dispatch("U", &n, &k, &al, x, &inc, y, &inc, b, &lda, 1);
    const void* w2[10] = {nullptr, &n, &k, &al, x, &inc, y, &inc, b, &lda};
    bad += 4 * (std::memcmp(g_rec.p + 1, w2 + 1, sizeof w2 - sizeof(void*)) != 0);
    bad += 8 * (g_rec.len != 1 || g_rec.calls != 2);
    std::exit(bad);
  });
  EXPECT_EQ(r.exit_code, 0) << r.out;
}

// With the mode on, the members that pair columns take their reproducible
// road: the same bits whatever the placement. (Here, since this program's
// parent process never reads the mode: children inherit a cached one.)
struct paired {
  const char* name;
  target isa;
  qvn::ssyr2_trd_fn entry, cbwr;
};
const paired paired_members[] = {
    {"mc", target::mc, &qvn::mc::ssyr2_trd_mc, &qvn::mc::ssyr2_trd_cbwr_path_mc},
    {"mc3", target::mc3, &qvn::mc3::ssyr2_trd_mc3, &qvn::mc3::ssyr2_trd_cbwr_path_mc3},
    {"avx", target::avx, &qvn::avx::ssyr2_trd_avx, &qvn::avx::ssyr2_trd_cbwr_path_avx},
    {"avx2", target::avx2, &qvn::avx2::ssyr2_trd_avx2, &qvn::avx2::ssyr2_trd_cbwr_path_avx2},
};

TEST(TrdModes, ModeOnTakesTheReproducibleRoad) {
  for (const paired& m : paired_members) {
    if (!qvn_test::can_run_case(m.isa, "ssyr2_trd member", m.name)) continue;
    const qvn_test::child_result r = qvn_test::run_in_child(
        [&] {
          int bad = 0;
          const int64_t one = 1;
          for (int shift : {0, 1, 2, 3})
            for (int64_t lda : {24, 25}) {
              const int64_t n = 21;
              const float alpha = 0.7f;
              std::vector<float> buf(lda * n + 64), a0(lda * n), xv(n), yv(n);
              rng g(3);
              g.fill(a0.data(), lda * n), g.fill(xv.data(), n), g.fill(yv.data(), n);
              std::vector<float> want(a0);
              m.cbwr("U", &n, &n, &alpha, xv.data(), &one, yv.data(), &one, want.data(), &lda, 1);
              std::vector<float> xs(n + 8), ys(n + 8);
              float* pa = buf.data() + shift;
              std::copy(a0.begin(), a0.end(), pa);
              std::copy(xv.begin(), xv.end(), xs.data() + shift);
              std::copy(yv.begin(), yv.end(), ys.data() + shift);
              m.entry("U", &n, &n, &alpha, xs.data() + shift, &one, ys.data() + shift, &one, pa,
                      &lda, 1);
              bad += !same_bits(want.data(), pa, lda * n);
            }
          std::exit(bad);
        },
        {{"QVN_CBWR", "COMPATIBLE"}});
    EXPECT_EQ(r.exit_code, 0) << m.name << ": " << r.out;
  }
}

// Likewise the four-column members of the product sweep column by column
// with the mode on, wherever the data lies.
TEST(TrdModes, ModeOnTakesTheColumnSweep) {
  for (const char* name : {"mc", "mc3", "avx", "avx2"}) {
    const member& m = by_name(name);
    if (!qvn_test::can_run_case(m.isa, "ssymv_trd member", m.name)) continue;
    const qvn_test::child_result r = qvn_test::run_in_child(
        [&] {
          int bad = 0;
          const int64_t one = 1, n = 45;
          const float alpha = 0.7f, beta = 0.5f;
          for (int shift : {0, 1, 2, 3})
            for (int64_t lda : {48, 49}) {
              std::vector<float> a0(lda * n), xv(n), y0(n);
              rng g(5);
              g.fill(a0.data(), lda * n), g.fill(xv.data(), n), g.fill(y0.data(), n);
              std::vector<float> want(y0);
              m.symv_sweep("L", &n, &n, &alpha, a0.data(), &lda, xv.data(), &one, &beta,
                           want.data(), &one, 1);
              std::vector<float> as(lda * n + 8), xs(n + 8), ys(n + 8);
              std::copy(a0.begin(), a0.end(), as.data() + shift);
              std::copy(xv.begin(), xv.end(), xs.data() + shift);
              std::copy(y0.begin(), y0.end(), ys.data() + shift);
              m.symv("L", &n, &n, &alpha, as.data() + shift, &lda, xs.data() + shift, &one, &beta,
                     ys.data() + shift, &one, 1);
              bad += !same_bits(want.data(), ys.data() + shift, n);
            }
          std::exit(bad);
        },
        {{"QVN_CBWR", "COMPATIBLE"}});
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.out;
  }
}

}  // namespace

}  // namespace test_trd_dispatch
