// End-to-end cases of the kernel-object CGEMM variants of the avx and mc3
// targets, as functions over the variant: accuracy against long double for
// every letter pair on every road (unpacked, blocked with several M and K
// blocks), the blocked road bit for bit against the micro-kernels'
// reference program on packed values written from their description, and
// the edge cases of the road (empty sizes, alpha zero, K zero, beta forms).
#pragma once

#include <cmath>
#include <limits>

#include "blas3/c/avx/cgemm_ref_kobj.h"
#include "blas3/c/avx/ckobj_pack_util.h"
#include "blas3/c/avx/ckobj_test_util.h"
#include "support/guard_pages.h"

namespace ckobj_test {

using variant_fn = void(const char*, const char*, const int64_t*, const int64_t*, const int64_t*,
                        const float*, const float*, const int64_t*, const float*, const int64_t*,
                        const float*, float*, const int64_t*);

inline void variant_accuracy(variant_fn* v) {
  const float alpha[2] = {0.75f, -0.5f};
  const float betas[][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {-1.25f, 0.5f}};
  const int64_t shapes[][3] = {{2, 10, 5}, {4, 4, 4},  {5, 7, 9},   {13, 6, 37},
                               {7, 3, 4},  {21, 9, 300}, {333, 5, 12}, {9, 2, 200}};
  const char letters[] = {'N', 'T', 'C'};
  uint32_t seed = 100;
  for (const auto& s : shapes)
    for (char ta : letters)
      for (char tb : letters)
        for (const auto& beta : betas) {
          int64_t M = s[0], N = s[1], K = s[2];
          int64_t lda = (ta == 'N' ? M : K) + 1, ldb = (tb == 'N' ? K : N) + 2, ldc = M + 3;
          const std::vector<float> a = filled(2 * lda * (ta == 'N' ? K : M), seed),
                                   b = filled(2 * ldb * (tb == 'N' ? N : K), seed + 1);
          std::vector<float> c = filled(2 * ldc * N, seed + 2);
          seed += 3;
          std::vector<long double> exact;
          gemm_ld(ta, tb, M, N, K, alpha, a.data(), lda, b.data(), ldb, beta, c.data(), ldc, exact);
          v(&ta, &tb, &M, &N, &K, alpha, a.data(), &lda, b.data(), &ldb, beta, c.data(), &ldc);
          // Terms up to 2^12, K + 4 roundings: a relative bound on the sums.
          const double tol = 4096.0 * 6e-8 * static_cast<double>(K + 8) * 4;
          EXPECT_LT(worst_error(c.data(), ldc, M, N, exact), tol)
              << ta << tb << " M=" << M << " N=" << N << " K=" << K << " beta=" << beta[0];
        }
}

// The blocked road with one M and one N block: each element is what the
// micro-kernels' reference gives on alpha*op(A) and op(B) as the packs
// store them, K block by K block (depth padded to 4 with zeros), the
// first K block with the road's beta and every later one adding. Beta 1
// adds to C; beta 0 overwrites it (mc3: C zero-filled first, then added
// to). `kb` gives the K block the target's blocking picks for a shape.
using kb_fn = int64_t(int64_t m, int64_t n, int64_t k);
inline void variant_blocked_bitwise(variant_fn* v, qvn::cref::kobj_family f, kb_fn* kb) {
  const float alpha[2] = {1.25f, -0.375f};
  const float betas[][2] = {{1.0f, 0.0f}, {0.0f, 0.0f}};
  // K above 10 wherever M and N lie in 3..10: beta 1 there takes the small-K road.
  const int64_t shapes[][3] = {{4, 4, 12}, {7, 5, 14}, {13, 9, 17}, {30, 11, 33}, {6, 4, 120},
                               {9, 6, 300}, {5, 7, 1100}};
  const char letters[] = {'N', 'T', 'C'};
  const bool avx = f == qvn::cref::kobj_family::avx;
  uint32_t seed = 7;
  for (const auto& s : shapes)
    for (char ta : letters)
      for (char tb : letters)
        for (const auto& beta : betas) {
          int64_t M = s[0], N = s[1], K = s[2];
          int64_t lda = (ta == 'N' ? M : K) + 1, ldb = (tb == 'N' ? K : N) + 1, ldc = M + 1;
          const std::vector<float> a = filled(2 * lda * (ta == 'N' ? K : M), seed),
                                   b = filled(2 * ldb * (tb == 'N' ? N : K), seed + 1);
          std::vector<float> c1 = filled(2 * ldc * N, seed + 2), c2 = c1;
          seed += 3;
          v(&ta, &tb, &M, &N, &K, alpha, a.data(), &lda, b.data(), &ldb, beta, c1.data(), &ldc);
          const bool zero = beta[0] == 0.0f;
          if (zero && !avx)
            for (int64_t j = 0; j < N; ++j)
              for (int64_t i = 0; i < 2 * M; ++i) c2[i + 2 * j * ldc] = 0.0f;
          const int64_t step = kb(M, N, K);
          for (int64_t p0 = 0; p0 < K; p0 += step) {
            const int64_t kc = K - p0 < step ? K - p0 : step, kp = (kc + 3) / 4 * 4;
            const float* ap = ta == 'N' ? a.data() + 2 * p0 * lda : a.data() + 2 * p0;
            const float* bp = tb == 'N' ? b.data() + 2 * p0 : b.data() + 2 * p0 * ldb;
            const std::vector<float> ah = alpha_op_a(ta, M, kc, kp, ap, lda, alpha);
            const std::vector<float> bh = op_b(tb, kc, N, kp, bp, ldb);
            qvn::cref::kobj_block_ref(f, M, N, kp, ah.data(), bh.data(), zero && avx && p0 == 0,
                                      c2.data(), ldc);
          }
          ASSERT_EQ(first_diff(c1.data(), c2.data(), 2 * ldc * N), -1)
              << ta << tb << " M=" << M << " N=" << N << " K=" << K << " beta=" << beta[0];
        }
}

inline void variant_edges(variant_fn* v) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  const char n = 'N';
  // Empty sizes: nothing read or written, whatever alpha and beta hold.
  {
    const float an[2] = {nan, nan};
    const int64_t sizes[][2] = {{0, 5}, {5, 0}, {-1, 5}};
    int64_t K = 5, ld = 5;
    for (const auto& s : sizes)
      v(&n, &n, &s[0], &s[1], &K, an, none, &ld, none, &ld, an, const_cast<float*>(none), &ld);
  }
  int64_t M = 12, N = 7, K = 9, ld = 12;
  // Alpha 0, beta 0: C becomes zeros (NaNs included); A and B are not read.
  {
    const float zero[2] = {0.0f, 0.0f}, mzero[2] = {-0.0f, 0.0f};
    std::vector<float> c(2 * ld * N, nan);
    v(&n, &n, &M, &N, &K, zero, none, &ld, none, &ld, mzero, c.data(), &ld);
    for (float x : c) ASSERT_EQ(x, 0.0f);
  }
  // Alpha 0, beta 2-1i: C := beta*C exactly, A and B not read.
  {
    const float zero[2] = {0.0f, 0.0f}, beta[2] = {2.0f, -1.0f};
    std::vector<float> c = filled(2 * ld * N, 3), want = c;
    for (size_t e = 0; e < want.size(); e += 2) {
      const float xr = c[e], xi = c[e + 1];
      want[e] = beta[0] * xr - beta[1] * xi, want[e + 1] = beta[0] * xi + beta[1] * xr;
    }
    v(&n, &n, &M, &N, &K, zero, none, &ld, none, &ld, beta, c.data(), &ld);
    EXPECT_TRUE(same_bits(c.data(), want.data(), 2 * ld * N));
  }
  // K = 0, beta 3: C := 3*C.
  {
    const float alpha[2] = {1.0f, 1.0f}, beta[2] = {3.0f, 0.0f};
    std::vector<float> c = filled(2 * ld * N, 4), want = c;
    for (size_t e = 0; e < want.size(); e += 2) {
      const float xr = c[e], xi = c[e + 1];
      want[e] = 3.0f * xr - 0.0f * xi, want[e + 1] = 3.0f * xi + 0.0f * xr;
    }
    int64_t K0 = 0;
    v(&n, &n, &M, &N, &K0, alpha, none, &ld, none, &ld, beta, c.data(), &ld);
    EXPECT_TRUE(same_bits(c.data(), want.data(), 2 * ld * N));
  }
  // Beta (1, NaN) is not one: C is scaled by it and becomes NaN.
  {
    const float alpha[2] = {1.0f, 0.0f}, beta[2] = {1.0f, nan};
    const std::vector<float> a = filled(2 * ld * K, 5), b = filled(2 * ld * N, 6);
    std::vector<float> c = filled(2 * ld * N, 7);
    v(&n, &n, &M, &N, &K, alpha, a.data(), &ld, b.data(), &ld, beta, c.data(), &ld);
    for (float x : c) ASSERT_TRUE(std::isnan(x));
  }
}

}  // namespace ckobj_test

#define CKOBJ_VARIANT_TESTS(Suite, target_, variant_, family_, kb_) \
  TEST(Suite, AccurateOnEveryRoad) {                           \
    QVN_REQUIRE_TARGET(target_);                               \
    ckobj_test::variant_accuracy(variant_);                    \
  }                                                            \
  TEST(Suite, BlockedRoadMatchesKernelReference) {             \
    QVN_REQUIRE_TARGET(target_);                               \
    ckobj_test::variant_blocked_bitwise(variant_, family_, kb_); \
  }                                                            \
  TEST(Suite, RoadEdgeCases) {                                 \
    QVN_REQUIRE_TARGET(target_);                               \
    ckobj_test::variant_edges(variant_);                       \
  }
