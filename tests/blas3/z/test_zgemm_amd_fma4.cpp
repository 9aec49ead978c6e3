// The ZGEMM road of AMD processors with FMA4: the driver bitwise against the
// road written from its reference (beta first, K blocks, packs without
// fusion, fused accumulation per element, (P1 - Q2, P2 + Q1) added to C),
// the small-size fallback, the refused work area (one 1089 message naming
// "xdgemm", then the unpacked result), and the hand-over from zgemm_def.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/mem.h"
#include "support/child.h"
#include "support/fake_cpu.h"
#include "support/targets.h"
#include "zgemm_test_util.h"

namespace test_zgemm_amd_fma4 {

namespace {

using namespace ztest;
namespace ref = qvn::ref;

std::vector<double> spread_z(size_t count, std::mt19937_64& rng) {
  std::vector<double> v = random_z(count, rng);
  std::uniform_int_distribution<int> e(-20, 20);
  for (double& d : v) d = std::ldexp(d, e(rng));
  return v;
}

void fma4_ref(char ta, char tb, int64_t M, int64_t N, int64_t K, zval alpha, const double* a, int64_t lda,
              const double* b, int64_t ldb, zval beta, double* c, int64_t ldc) {
  const double bv[2] = {beta.re, beta.im}, av[2] = {alpha.re, alpha.im};
  if (!ref::zis_one(bv))
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) {
        double* p = c + 2 * (i + j * ldc);
        ref::zst(p, ref::zis_zero(bv) ? zval{0, 0} : ref::cmul_sep(ref::zld(p), beta));
      }
  if (ref::zis_zero(av)) return;
  if (M < 12 || N < 4 || K < 2) return ref::znopack_ref(ta, tb, M, N, K, alpha, a, lda, b, ldb, {1, 0}, c, ldc);
  const ref::zop oa = ref::zop_of(ta), ob = ref::zop_of(tb);
  const int64_t kb = K <= 128 ? 128 : K < 256 ? K : K == 256 ? 256 : K < 512 ? K / 2 : 256;
  for (int64_t k0 = 0; k0 < K; k0 += kb) {
    const int64_t kk = std::min(kb, K - k0);
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) {
        double p1 = 0, p2 = 0, q1 = 0, q2 = 0;
        for (int64_t l = k0; l < k0 + kk; ++l) {
          const zval x = ref::cmul_sep(alpha, ref::zopx(a, oa, i, l, lda));
          const zval y = ref::cmul_sep({1, 0}, ref::zopx(b, ob, l, j, ldb));
          p1 = std::fma(x.re, y.re, p1);
          p2 = std::fma(x.im, y.re, p2);
          q1 = std::fma(x.re, y.im, q1);
          q2 = std::fma(x.im, y.im, q2);
        }
        double* cp = c + 2 * (i + j * ldc);
        ref::zst(cp, ref::zadd(ref::zld(cp), zval{p1 - q2, p2 + q1}));
      }
  }
}

TEST(ZgemmAmdFma4, DriverMatchesTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx2);
  std::mt19937_64 rng(71);
  struct shape {
    int64_t m, n, k;
  };
  const double betas[4][2] = {{0.0, 0.0}, {1.0, -0.0}, {0.0, 1.0}, {kNaN, 0.0}};
  const double alpha[2] = {0.9, -0.35};
  int turn = 0;
  for (shape s : {shape{12, 4, 2}, {11, 9, 9}, {13, 3, 9}, {17, 5, 1}, {13, 7, 257}, {19, 129, 20}, {30, 6, 300}})
    for (char ta : {'N', 'T', 'C'})
      for (char tb : {'N', 'T', 'C'}) {
        const auto& bt = betas[turn++ % 4];
        const bool an = ta == 'N', bn = tb == 'N';
        const int64_t lda = (an ? s.m : s.k) + 1, ldb = (bn ? s.k : s.n) + 3, ldc = s.m + 2;
        std::vector<double> a = spread_z(size_t(lda * (an ? s.k : s.m)), rng);
        std::vector<double> b = spread_z(size_t(ldb * (bn ? s.n : s.k)), rng);
        std::vector<double> c = spread_z(size_t(ldc * s.n), rng);
        if (bt[0] == 0.0 && bt[1] == 0.0)
          for (int64_t j = 0; j < s.n; ++j)
            for (int64_t i = 0; i < 2 * s.m; ++i) c[size_t(2 * j * ldc + i)] = kNaN;
        std::vector<double> w = c;
        qvn::def::zgemm_amd_fma4_def(&ta, &tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, bt, c.data(),
                                     &ldc);
        fma4_ref(ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {bt[0], bt[1]}, w.data(),
                 ldc);
        ASSERT_EQ(first_diff_nan(c, w), -1) << ta << tb << " m=" << s.m << " n=" << s.n << " k=" << s.k;
      }
}

// A refused work area: the 1089 message once, naming "xdgemm", and the
// unpacked routine's result on beta*C.
TEST(ZgemmAmdFma4, RefusedWorkAreaReportsOnceAndStillComputes) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx2);
  std::mt19937_64 rng(72);
  const int64_t m = 14, n = 6, k = 9, ld = 14;
  std::vector<double> a = spread_z(size_t(ld * k), rng), b = spread_z(size_t(ld * n), rng);
  std::vector<double> c1 = spread_z(size_t(ld * n), rng), c2 = c1;
  const double alpha[2] = {1.5, 0.5}, beta[2] = {0.5, -0.5}, one[2] = {1, 0};
  testing::internal::CaptureStdout();
  qvn::mem_test_fail_after(0);
  qvn::def::zgemm_amd_fma4_def("N", "N", &m, &n, &k, alpha, a.data(), &ld, b.data(), &ld, beta, c1.data(), &ld);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nOrvex QVN INTERNAL ERROR: Not enough work memory in function xdgemm\n");
  qvn::def::zgemm_amd_beta_def(&m, &n, beta, c2.data(), &ld);
  qvn::def::zgemm_nopack_def("N", "N", &m, &n, &k, alpha, a.data(), &ld, b.data(), &ld, one, c2.data(), &ld);
  EXPECT_EQ(first_diff(c1, c2), -1);
}

// On an AMD processor with FMA4 (and FMA3), zgemm_def hands every call to
// the FMA4 driver; zgemm_cbwr keeps its own road.
TEST(ZgemmAmdFma4, DefDriverHandsOver) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx2);
  for (bool cbwr : {false, true}) {
    qvn_test::env_list env;
    if (cbwr) env.push_back({"QVN_CBWR", "AUTO"});
    const auto res = qvn_test::run_on_cpu(
        qvn_test::fake_amd_fma4_fma3,
        [&] {
          std::mt19937_64 rng(73);
          const int64_t m = 13, n = 10, k = 70, ld = 70;
          std::vector<double> a = spread_z(size_t(ld * 70), rng), b = spread_z(size_t(ld * 70), rng);
          std::vector<double> c = spread_z(size_t(ld * n), rng), w = c;
          const double alpha[2] = {0.75, 0.25}, beta[2] = {1.5, 0};
          (cbwr ? qvn::cbwr::zgemm_cbwr : qvn::def::zgemm_def)("N", "C", &m, &n, &k, alpha, a.data(), &ld, b.data(),
                                                               &ld, beta, c.data(), &ld);
          fma4_ref('N', 'C', m, n, k, {alpha[0], alpha[1]}, a.data(), ld, b.data(), ld, {beta[0], beta[1]}, w.data(),
                   ld);
          std::exit(first_diff(c, w) == -1 ? 1 : 2);
        },
        env);
    EXPECT_EQ(res.exit_code, cbwr ? 2 : 1) << (cbwr ? "cbwr" : "def") << ": " << res.out;
  }
}

}  // namespace

}  // namespace test_zgemm_amd_fma4
