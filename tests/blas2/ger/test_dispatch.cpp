// The SGER, DGER and CGERC dispatchers, reached through the internal
// entries: each processor type (and, on def and mc, the reproducibility
// mode) fills the slot with its member; an unsupported type ends the process
// with its message; a filled slot is called as it is, with every argument
// passed through.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "blas2/ger/ger.h"
#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "support/child.h"
#include "support/targets.h"

namespace qvn {
extern std::atomic<sger_fn*> sger_slot;
extern std::atomic<dger_fn*> dger_slot;
extern std::atomic<cger_fn*> cgerc_slot;
}  // namespace qvn

namespace test_dispatch {

namespace {

using qvn_test::target;

// code: the QVN_DEBUG_CPU_TYPE level; level 8 gives the many-core type (6).
struct row {
  const char* code;
  const char* mode;  // QVN_CBWR, or null for the mode OFF
  target tg;
  qvn::sger_fn* s;
  qvn::dger_fn* d;
  qvn::cger_fn* c;
};

#define ROW(code, mode, t, m) \
  { code, mode, target::t, &qvn::m::sger_##m, &qvn::m::dger_##m, &qvn::m::cgerc_##m }
const row rows[] = {
    ROW("7", nullptr, avx512, avx512),  ROW("8", nullptr, avx512_tkr, avx512_tkr),
    ROW("5", nullptr, avx2, avx2),      ROW("4", nullptr, avx, avx),
    ROW("3", nullptr, mc3, mc3),        ROW("3", "COMPATIBLE", mc3, mc3),
    ROW("7", "AUTO", avx512, avx512),   ROW("2", nullptr, mc, mc),
    ROW("2", "COMPATIBLE", cbwr, cbwr), ROW("0", nullptr, def, def),
    ROW("0", "SSE2", cbwr, cbwr),
};
#undef ROW

TEST(GerDispatch, EachProcessorTypeFillsTheSlotsWithItsMembers) {
  for (const row& r : rows) {
    if (!qvn_test::can_run_case(r.tg, "processor type", r.code)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", r.code}};
    if (r.mode) env.push_back({"QVN_CBWR", r.mode});
    const qvn_test::child_result res = qvn_test::run_in_child(
        [&] {
          const int64_t m = 2, n = 2, inc = 1;
          float sa[4] = {1, 2, 3, 4}, sx[2] = {1, 2};
          double da[4] = {1, 2, 3, 4}, dx[2] = {1, 2};
          float ca[8] = {1, 2, 3, 4, 5, 6, 7, 8}, cx[4] = {1, 2, 3, 4};
          const float salpha = 2, calpha[2] = {1, 1};
          const double dalpha = 2;
          qvn::sger_entry(&m, &n, &salpha, sx, &inc, sx, &inc, sa, &m);
          qvn::dger_entry(&m, &n, &dalpha, dx, &inc, dx, &inc, da, &m);
          qvn::cgerc_entry(&m, &n, calpha, cx, &inc, cx, &inc, ca, &m);
          // the work was done: A(1,1) = 1 + 2*1*1
          const bool done = sa[0] == 3 && da[0] == 3 && ca[0] != 1;
          std::exit((qvn::sger_slot.load() == r.s ? 0 : 1) | (qvn::dger_slot.load() == r.d ? 0 : 2) |
                    (qvn::cgerc_slot.load() == r.c ? 0 : 4) | (done ? 0 : 8));
        },
        env);
    EXPECT_EQ(res.exit_code, 0) << "code " << r.code << " mode " << (r.mode ? r.mode : "OFF");
  }
}

TEST(GerDispatch, UnsupportedProcessorTypeEndsTheFirstCall) {
  for (int family = 0; family < 3; ++family) {
    const qvn_test::child_result res = qvn_test::run_in_child(
        [family] {
          const int64_t m = 1, n = 1, inc = 1;
          float s[2] = {1, 1}, al[2] = {1, 0};
          double d[1] = {1}, dal = 1;
          if (family == 0) qvn::sger_dispatch(&m, &n, al, s, &inc, s, &inc, s, &m);
          if (family == 1) qvn::dger_dispatch(&m, &n, &dal, d, &inc, d, &inc, d, &m);
          if (family == 2) qvn::cgerc_dispatch(&m, &n, al, s, &inc, s, &inc, s, &m);
          std::printf("returned");
        },
        {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(res.exit_code, 1) << family;
    EXPECT_EQ(res.out, "Orvex QVN ERROR: CPU 1 is not supported.\n") << family;
  }
}

// A stand-in in the slot: the dispatcher calls it with the caller's very
// addresses and does not choose again.
const void* seen[9];
void record(QVN_GER_PARAMS(double)) {
  const void* args[9] = {m, n, alpha, x, incx, y, incy, a, lda};
  for (int k = 0; k < 9; ++k) seen[k] = args[k];
}

TEST(GerDispatch, FilledSlotIsCalledWithTheCallersArguments) {
  const qvn_test::child_result res = qvn_test::run_in_child(
      [] {
        qvn::dger_slot.store(&record);
        const int64_t m = 1, n = 1, incx = 1, incy = 1, lda = 1;
        const double alpha = 1, x = 1, y = 1;
        double a = 0;
        qvn::dger_entry(&m, &n, &alpha, &x, &incx, &y, &incy, &a, &lda);
        const void* want[9] = {&m, &n, &alpha, &x, &incx, &y, &incy, &a, &lda};
        int bad = 0;
        for (int k = 0; k < 9; ++k) bad += seen[k] != want[k];
        std::exit(bad + (a != 0 ? 100 : 0));
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});  // choosing would end the process
  EXPECT_EQ(res.exit_code, 0) << res.out;
}

}  // namespace

}  // namespace test_dispatch
