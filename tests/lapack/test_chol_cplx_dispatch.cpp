// The complex Cholesky dispatchers (small-matrix and unblocked kernels):
// each CPU-type code, and the reproducible mode, runs its target's members
// and factors every order accurately through the front; an unsupported code
// ends the process with the catalog message. Every case runs in a fresh
// child (the CPU type and the slots are once-per-process state), and nothing
// in this program asks for the CPU type in the parent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chol_cplx_util.h"
#include "lapack/chol/cchol.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_chol_cplx_dispatch {

using namespace qvn;
using chol_cplx_test::hpd;

namespace {

struct member {
  qvn_test::target t;
  const char* var;    // environment variable selecting it
  const char* value;
  cpotrf_small_fn* small;
  cpotrf_small_fn* upper;
  cpotrf_small_fn* lower;
};

const member k_members[] = {
    {qvn_test::target::def, "QVN_DEBUG_CPU_TYPE", "0", def::cpotrf_small_def, def::cpotf2_upper_def, def::cpotf2_lower_def},
    {qvn_test::target::mc, "QVN_DEBUG_CPU_TYPE", "2", mc::cpotrf_small_mc, mc::cpotf2_upper_mc, mc::cpotf2_lower_mc},
    {qvn_test::target::mc3, "QVN_DEBUG_CPU_TYPE", "3", mc3::cpotrf_small_mc3, mc3::cpotf2_upper_mc3, mc3::cpotf2_lower_mc3},
    {qvn_test::target::avx, "QVN_DEBUG_CPU_TYPE", "4", avx::cpotrf_small_avx, avx::cpotf2_upper_avx, avx::cpotf2_lower_avx},
    {qvn_test::target::avx2, "QVN_DEBUG_CPU_TYPE", "5", avx2::cpotrf_small_avx2, avx2::cpotf2_upper_avx2, avx2::cpotf2_lower_avx2},
    {qvn_test::target::avx512_tkr, "QVN_DEBUG_CPU_TYPE", "8", avx512_tkr::cpotrf_small_avx512_tkr, avx512_tkr::cpotf2_upper_avx512_tkr, avx512_tkr::cpotf2_lower_avx512_tkr},
    {qvn_test::target::avx512, "QVN_DEBUG_CPU_TYPE", "7", avx512::cpotrf_small_avx512, avx512::cpotf2_upper_avx512, avx512::cpotf2_lower_avx512},
    // The reproducible mode's compatible branch runs the def code, whose own
    // kernels serve it: there is no separate reproducible variant.
    {qvn_test::target::def, "QVN_CBWR", "COMPATIBLE", def::cpotrf_small_def, def::cpotf2_upper_def, def::cpotf2_lower_def},
};

// Factors the same matrix through fn and through the dispatcher.
bool same(cpotrf_small_fn* fn, cpotrf_small_fn* disp, const char* uplo, int64_t n) {
  std::vector<float> x = hpd(n, n, 3), y = x;
  int64_t i1 = 0, i2 = 0;
  fn(uplo, &n, x.data(), &n, &i1, 1);
  disp(uplo, &n, y.data(), &n, &i2, 1);
  return std::memcmp(x.data(), y.data(), 4 * x.size()) == 0 && i1 == 0 && i2 == 0;
}

TEST(CholCplxDispatch, EachCpuCodeTakesItsMembersAndFactors) {
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, mb.var, mb.value)) continue;
    const auto run = qvn_test::run_in_child(
        [&] {
          bool ok = same(mb.small, cpotrf_small_dispatch, "L", 9) &&
                    same(mb.small, cpotrf_small_dispatch, "U", 3) &&
                    same(mb.upper, cpotf2_upper_dispatch, "U", 30) &&
                    same(mb.lower, cpotf2_lower_dispatch, "L", 60);
          // One order per path through the front, both triangles (the
          // parent's tests take every crossover on this processor's code).
          for (int64_t n : {8, 17, 129})
            for (bool upper : {true, false}) {
              const std::vector<float> a0 = hpd(n, n, 5 + static_cast<uint32_t>(n), -1.0f);
              std::vector<float> a = a0;
              int64_t info = -1;
              cpotrf_front(upper ? "U" : "L", &n, a.data(), &n, &info, 1);
              ok = ok && info == 0 && chol_cplx_test::residual(a, a0, n, n, upper) < 4.0L &&
                   chol_cplx_test::outside_untouched(a, a0, n, n, upper);
            }
          std::printf("%s", ok ? "ok" : "wrong");
        },
        {{mb.var, mb.value}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "ok") << mb.var << "=" << mb.value;
  }
}

TEST(CholCplxDispatch, UnsupportedCodeEndsTheProcess) {
  for (cpotrf_small_fn* disp : {cpotrf_small_dispatch, cpotf2_upper_dispatch, cpotf2_lower_dispatch}) {
    const auto bad = qvn_test::run_in_child(
        [&] {
          const int64_t n = 1;
          float a[2] = {4, 0};
          int64_t info = 0;
          disp("U", &n, a, &n, &info, 1);
          std::printf("returned");
        },
        {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
  }
}

}  // namespace

}  // namespace test_chol_cplx_dispatch
