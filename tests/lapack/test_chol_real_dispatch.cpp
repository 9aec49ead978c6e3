// The Cholesky dispatchers (small-matrix and unblocked kernels) and the
// small-matrix SGETRS dispatcher: each
// CPU-type code runs its target's member, an unsupported code ends the
// process with the catalog message. Every case runs in a fresh child (the CPU
// type and the slots are once-per-process state), and nothing in this
// program asks for the CPU type in the parent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lapack/chol/chol.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_chol_real_dispatch {

using namespace qvn;

namespace {

struct member {
  qvn_test::target t;
  const char* level;  // QVN_DEBUG_CPU_TYPE level selecting it
  spotrf_small_fn* small;
  spotrf_small_fn* upper;
  spotrf_small_fn* lower;
  sgetrs_small_fn* getrs;
};

const member k_members[] = {
    {qvn_test::target::def, "0", def::spotrf_small_def, def::spotf2_upper_def, def::spotf2_lower_def, def::sgetrs_small_def},
    {qvn_test::target::mc, "2", mc::spotrf_small_mc, mc::spotf2_upper_mc, mc::spotf2_lower_mc, mc::sgetrs_small_mc},
    {qvn_test::target::mc3, "3", mc3::spotrf_small_mc3, mc3::spotf2_upper_mc3, mc3::spotf2_lower_mc3, mc3::sgetrs_small_mc3},
    {qvn_test::target::avx, "4", avx::spotrf_small_avx, avx::spotf2_upper_avx, avx::spotf2_lower_avx, avx::sgetrs_small_avx},
    {qvn_test::target::avx2, "5", avx2::spotrf_small_avx2, avx2::spotf2_upper_avx2, avx2::spotf2_lower_avx2, avx2::sgetrs_small_avx2},
    {qvn_test::target::avx512_tkr, "8", avx512_tkr::spotrf_small_avx512_tkr, avx512_tkr::spotf2_upper_avx512_tkr, avx512_tkr::spotf2_lower_avx512_tkr, avx512_tkr::sgetrs_small_avx512_tkr},
    {qvn_test::target::avx512, "7", avx512::spotrf_small_avx512, avx512::spotf2_upper_avx512, avx512::spotf2_lower_avx512, avx512::sgetrs_small_avx512},
};

uint32_t next(uint32_t& s) { return s = s * 1103515245u + 12345u; }

std::vector<float> spd(int64_t n, uint32_t seed) {
  std::vector<double> m(n * n);
  for (auto& v : m) v = ((next(seed) >> 8) * 0x1p-24 - 0.5) * (1 + (next(seed) >> 29));
  std::vector<float> a(n * n);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      double s = i == j ? 0.25 * n : 0.0;
      for (int64_t k = 0; k < n; ++k) s += m[i + k * n] * m[j + k * n];
      a[i + j * n] = static_cast<float>(s);
    }
  return a;
}

// Factors the same matrix through fn and through the dispatcher.
bool same(spotrf_small_fn* fn, spotrf_small_fn* disp, const char* uplo, int64_t n) {
  std::vector<float> x = spd(n, 3), y = x;
  int64_t i1 = 0, i2 = 0;
  fn(uplo, &n, x.data(), &n, &i1, 1);
  disp(uplo, &n, y.data(), &n, &i2, 1);
  return std::memcmp(x.data(), y.data(), 4 * x.size()) == 0 && i1 == 0 && i2 == 0;
}

// Solves one order-7 system through the kernel and through the dispatcher.
bool same_getrs(sgetrs_small_fn* fn) {
  const int64_t n = 7, nrhs = 2;
  std::vector<float> a = spd(n, 5), x(n * nrhs), y;
  for (int64_t i = 0; i < n * nrhs; ++i) x[i] = 0.37f * i - 1.1f;
  y = x;
  std::vector<int64_t> ipiv = {3, 2, 7, 4, 6, 6, 7};
  int64_t i1 = -1, i2 = -1;
  fn("T", &n, &nrhs, a.data(), &n, ipiv.data(), x.data(), &n, &i1, 1);
  sgetrs_small_dispatch("T", &n, &nrhs, a.data(), &n, ipiv.data(), y.data(), &n, &i2, 1);
  return std::memcmp(x.data(), y.data(), 4 * x.size()) == 0 && i1 == 0 && i2 == 0;
}

TEST(CholRealDispatch, EachCpuCodeTakesItsMembers) {
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "CPU code", mb.level)) continue;
    const auto run = qvn_test::run_in_child(
        [&] {
          const bool ok = same(mb.small, spotrf_small_dispatch, "L", 9) &&
                          same(mb.upper, spotf2_upper_dispatch, "U", 30) &&
                          same(mb.lower, spotf2_lower_dispatch, "L", 30) &&
                          same_getrs(mb.getrs);
          std::printf("%s", ok ? "same" : "differ");
        },
        {{"QVN_DEBUG_CPU_TYPE", mb.level}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "same") << mb.level;
  }
}

TEST(CholRealDispatch, UnsupportedCodeEndsTheProcess) {
  for (spotrf_small_fn* disp : {spotrf_small_dispatch, spotf2_upper_dispatch, spotf2_lower_dispatch}) {
    const auto bad = qvn_test::run_in_child(
        [&] {
          const int64_t n = 1;
          float a = 4;
          int64_t info = 0;
          disp("U", &n, &a, &n, &info, 1);
          std::printf("returned");
        },
        {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
  }
  const auto bad = qvn_test::run_in_child(
      [] {
        const int64_t n = 1, ipiv = 1;
        float a = 2, b = 4;
        int64_t info = 0;
        sgetrs_small_dispatch("N", &n, &n, &a, &n, &ipiv, &b, &n, &info, 1);
        std::printf("returned");
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
}

}  // namespace

}  // namespace test_chol_real_dispatch
