// The cases of the unpacked single-complex kernels of the avx and mc3
// targets, as functions over the kernel and its reference program: every
// letter pair, sizes around each group and row-step edge, every beta class,
// bit for bit; accuracy against long double; empty sizes; guard pages.
#pragma once

#include <cmath>
#include <limits>

#include "blas3/c/avx/cgemm_ref_kobj.h"
#include "blas3/c/avx/ckobj_test_util.h"
#include "support/guard_pages.h"

namespace ckobj_test {

using nopack_fn = void(const char*, const char*, const int64_t*, const int64_t*, const int64_t*,
                       const float*, const float*, const int64_t*, const float*, const int64_t*,
                       const float*, float*, const int64_t*);
using nopack_ref_fn = void(const char*, const char*, int64_t, int64_t, int64_t, const float*,
                           const float*, int64_t, const float*, int64_t, const float*, float*,
                           int64_t);

const char letters[] = {'N', 'T', 'C'};

// A, B and C inside larger arrays (leading dimensions beyond the rows);
// the whole C array is compared, so writes outside the block show.
inline void check_nopack(nopack_fn* kernel, nopack_ref_fn* ref, char ta, char tb, int64_t M,
                         int64_t N, int64_t K, const float* alpha, const float* beta, uint32_t seed,
                         const char* what) {
  const int64_t ra = ta == 'N' || ta == 'n' ? M : K, ca = ta == 'N' || ta == 'n' ? K : M;
  const int64_t rb = tb == 'N' || tb == 'n' ? K : N, cb = tb == 'N' || tb == 'n' ? N : K;
  int64_t lda = (ra > 0 ? ra : 1) + 1, ldb = (rb > 0 ? rb : 1) + 2, ldc = (M > 0 ? M : 1) + 1;
  const std::vector<float> a = filled(2 * lda * (ca > 0 ? ca : 1), seed),
                           b = filled(2 * ldb * (cb > 0 ? cb : 1), seed + 1);
  const int64_t len = 2 * ldc * (N > 0 ? N : 1);
  std::vector<float> c1 = filled(len, seed + 2), c2 = c1;
  kernel(&ta, &tb, &M, &N, &K, alpha, a.data(), &lda, b.data(), &ldb, beta, c1.data(), &ldc);
  ref(&ta, &tb, M, N, K, alpha, a.data(), lda, b.data(), ldb, beta, c2.data(), ldc);
  ASSERT_EQ(first_diff(c1.data(), c2.data(), len), -1)
      << what << " " << ta << tb << " M=" << M << " N=" << N << " K=" << K << " beta=" << beta[0]
      << "," << beta[1];
}

inline void nopack_bitwise(nopack_fn* kernel, nopack_ref_fn* ref) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float betas[][2] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, -0.0f},
                            {0.75f, -1.25f}, {1.0f, nan}};
  const float alpha[2] = {-1.5f, 0.625f};
  uint32_t seed = 1;
  for (char ta : letters)
    for (char tb : letters)
      for (const auto& beta : betas)
        for (int64_t M = 1; M <= 17; M += M < 13 ? 1 : 4)  // every row form and remainder
          for (int64_t K = 0; K <= 25; K += K < 19 ? 1 : 5)  // every k group and remainder
            for (int64_t N : {1, 2}) {
              check_nopack(kernel, ref, ta, tb, M, N, K, alpha, beta, seed++, "bitwise");
              if (::testing::Test::HasFatalFailure()) return;
            }
}

// Lower-case letters act like upper case; any other letter is C.
inline void nopack_letters(nopack_fn* kernel, nopack_ref_fn* ref) {
  const float alpha[2] = {0.5f, 2.0f}, beta[2] = {2.0f, 1.0f};
  const char pairs[][2] = {{'n', 't'}, {'t', 'n'}, {'c', 'x'}, {'x', 'N'}, {'T', 'c'}};
  for (const auto& p : pairs) check_nopack(kernel, ref, p[0], p[1], 5, 3, 11, alpha, beta, 40, "letters");
}

// N <= 0 or M <= 0: nothing is read or written (the operands may be any address).
inline void nopack_empty(nopack_fn* kernel) {
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  const float alpha[2] = {1.0f, 0.0f}, zero[2] = {0.0f, 0.0f};
  const int64_t sizes[][2] = {{4, 0}, {4, -3}, {0, 2}, {-1, 2}};
  int64_t K = 4, ld = 4;
  for (const auto& s : sizes)
    for (char t : letters) kernel(&t, &t, &s[0], &s[1], &K, alpha, none, &ld, none, &ld, zero,
                                  const_cast<float*>(none), &ld);
}

// Beta one leaves C as it stands in the column updates but multiplies it in
// the dot products: (1, inf) becomes (NaN, inf) there.
inline void nopack_beta_one(nopack_fn* kernel) {
  const float inf = std::numeric_limits<float>::infinity();
  const float alpha[2] = {1.0f, 0.0f}, one[2] = {1.0f, 0.0f};
  int64_t M = 1, N = 1, K = 1, ld = 1;
  const float a[2] = {0.0f, 0.0f}, b[2] = {0.0f, 0.0f};
  for (char ta : {'N', 'T'}) {
    float c[2] = {1.0f, inf};
    const char tb = 'N';
    kernel(&ta, &tb, &M, &N, &K, alpha, a, &ld, b, &ld, one, c, &ld);
    if (ta == 'N') EXPECT_EQ(c[0], 1.0f);
    else EXPECT_TRUE(std::isnan(c[0]));
    EXPECT_EQ(c[1], inf);
  }
}

inline void nopack_accuracy(nopack_fn* kernel) {
  const float alpha[2] = {0.75f, -0.5f}, beta[2] = {-1.25f, 0.5f};
  for (char ta : letters)
    for (char tb : letters) {
      int64_t M = 13, N = 6, K = 37;
      int64_t lda = 40, ldb = 40, ldc = 15;
      const std::vector<float> a = filled(2 * lda * 40, 11), b = filled(2 * ldb * 40, 12);
      std::vector<float> c = filled(2 * ldc * N, 13);
      std::vector<long double> exact;
      gemm_ld(ta, tb, M, N, K, alpha, a.data(), lda, b.data(), ldb, beta, c.data(), ldc, exact);
      kernel(&ta, &tb, &M, &N, &K, alpha, a.data(), &lda, b.data(), &ldb, beta, c.data(), &ldc);
      // Terms up to 2^12 in magnitude, K + 3 roundings each.
      EXPECT_LT(worst_error(c.data(), ldc, M, N, exact), 4096.0 * 64 * 6e-8) << ta << tb;
    }
}

// A, B and C flush against no-access pages, leading dimensions equal to
// the rows: nothing is read or written outside the operands.
inline void nopack_bounds(nopack_fn* kernel, nopack_ref_fn* ref) {
  const float alpha[2] = {0.5f, 0.25f}, beta[2] = {2.0f, -1.0f};
  for (char ta : letters)
    for (char tb : letters)
      for (int64_t M : {1, 3, 6, 9})
        for (int64_t K : {1, 7, 9}) {
          int64_t N = 3;
          const bool an = ta == 'N', bn = tb == 'N';
          int64_t lda = an ? M : K, ldb = bn ? K : N, ldc = M;
          const int64_t la = 2 * M * K, lb = 2 * K * N, lc = 2 * M * N;
          qvn_test::guarded_array<float> ga(la, true), gb(lb, true), gc(lc, true);
          const std::vector<float> a = filled(la, 1), b = filled(lb, 2), c = filled(lc, 3);
          std::memcpy(ga.data, a.data(), la * 4), std::memcpy(gb.data, b.data(), lb * 4);
          std::memcpy(gc.data, c.data(), lc * 4);
          std::vector<float> r = c;
          kernel(&ta, &tb, &M, &N, &K, alpha, ga.data, &lda, gb.data, &ldb, beta, gc.data, &ldc);
          ref(&ta, &tb, M, N, K, alpha, a.data(), lda, b.data(), ldb, beta, r.data(), ldc);
          EXPECT_TRUE(same_bits(gc.data, r.data(), lc)) << ta << tb << " M=" << M << " K=" << K;
        }
}

}  // namespace ckobj_test

// The cases of one target's unpacked kernel.
#define CKOBJ_NOPACK_TESTS(Suite, target_, kernel_, ref_)                                \
  TEST(Suite, MatchesReferenceBitwise) {                                                 \
    QVN_REQUIRE_TARGET(target_);                                                         \
    ckobj_test::nopack_bitwise(kernel_, ref_);                                           \
  }                                                                                      \
  TEST(Suite, LettersReadTheirFirstCharacter) {                                          \
    QVN_REQUIRE_TARGET(target_);                                                         \
    ckobj_test::nopack_letters(kernel_, ref_);                                           \
  }                                                                                      \
  TEST(Suite, EmptySizesTouchNothing) {                                                  \
    QVN_REQUIRE_TARGET(target_);                                                         \
    ckobj_test::nopack_empty(kernel_);                                                   \
  }                                                                                      \
  TEST(Suite, BetaOneMultipliesOnlyInDotProducts) {                                      \
    QVN_REQUIRE_TARGET(target_);                                                         \
    ckobj_test::nopack_beta_one(kernel_);                                                \
  }                                                                                      \
  TEST(Suite, AccurateAgainstLongDouble) {                                               \
    QVN_REQUIRE_TARGET(target_);                                                         \
    ckobj_test::nopack_accuracy(kernel_);                                                \
  }                                                                                      \
  TEST(Suite, StaysInsideItsOperands) {                                                  \
    QVN_REQUIRE_TARGET(target_);                                                         \
    ckobj_test::nopack_bounds(kernel_, ref_);                                            \
  }
