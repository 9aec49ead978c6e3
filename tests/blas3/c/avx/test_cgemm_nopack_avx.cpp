// The avx unpacked single-complex kernel: every letter pair, sizes around
// each group and row-step edge, every beta class, bit for bit against its
// reference program; accuracy against long double; guard pages.
#include <cmath>
#include <limits>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/cgemm_ref_kobj.h"
#include "blas3/c/avx/ckobj_test_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace {

using namespace ckobj_test;
using qvn_test::target;

const char letters[] = {'N', 'T', 'C'};

// A, B and C inside larger arrays (leading dimensions beyond the rows);
// the whole C array is compared, so writes outside the block show.
template <class Kernel, class Ref>
void check(Kernel kernel, Ref ref, char ta, char tb, int64_t M, int64_t N, int64_t K,
           const float* alpha, const float* beta, uint32_t seed, const char* what) {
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

TEST(CgemmNopackAvx, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float betas[][2] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, -0.0f},
                            {0.75f, -1.25f}, {1.0f, nan}};
  const float alpha[2] = {-1.5f, 0.625f};
  uint32_t seed = 1;
  for (char ta : letters)
    for (char tb : letters)
      for (const auto& beta : betas)
        for (int64_t M : {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 13, 17})
          for (int64_t K : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 19, 24})
            for (int64_t N : {1, 2}) {
              check(qvn::avx::cgemm_nopack_avx, qvn::cref::nopack_ref<false>, ta, tb, M, N, K,
                    alpha, beta, seed++, "avx");
              if (HasFatalFailure()) return;
            }
}

// Lower-case letters act like upper case; any other letter is C.
TEST(CgemmNopackAvx, LettersReadTheirFirstCharacter) {
  QVN_REQUIRE_TARGET(target::avx);
  const float alpha[2] = {0.5f, 2.0f}, beta[2] = {2.0f, 1.0f};
  const char pairs[][2] = {{'n', 't'}, {'t', 'n'}, {'c', 'x'}, {'x', 'N'}, {'T', 'c'}};
  for (const auto& p : pairs) {
    check(qvn::avx::cgemm_nopack_avx, qvn::cref::nopack_ref<false>, p[0], p[1], 5, 3, 11, alpha,
          beta, 40, "letters");
  }
}

// N <= 0 touches nothing (C may be any address); M = 0 with beta 0 leaves C.
TEST(CgemmNopackAvx, EmptySizesTouchNothing) {
  QVN_REQUIRE_TARGET(target::avx);
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  const float alpha[2] = {1.0f, 0.0f}, zero[2] = {0.0f, 0.0f};
  int64_t M = 4, N = 0, K = 4, ld = 4;
  const char t = 'N';
  qvn::avx::cgemm_nopack_avx(&t, &t, &M, &N, &K, alpha, none, &ld, none, &ld, zero,
                             const_cast<float*>(none), &ld);
  N = -3;
  qvn::avx::cgemm_nopack_avx(&t, &t, &M, &N, &K, alpha, none, &ld, none, &ld, zero,
                             const_cast<float*>(none), &ld);
  M = 0, N = 2;
  std::vector<float> c = filled(8, 3), c0 = c;
  qvn::avx::cgemm_nopack_avx(&t, &t, &M, &N, &K, alpha, none, &ld, none, &ld, zero, c.data(), &ld);
  EXPECT_TRUE(same_bits(c.data(), c0.data(), 8));
}

// Beta one leaves C as it stands in the column updates but multiplies it in
// the dot products: (1, inf) becomes (NaN, inf) there.
TEST(CgemmNopackAvx, BetaOneMultipliesOnlyInDotProducts) {
  QVN_REQUIRE_TARGET(target::avx);
  const float inf = std::numeric_limits<float>::infinity();
  const float alpha[2] = {1.0f, 0.0f}, one[2] = {1.0f, 0.0f};
  int64_t M = 1, N = 1, K = 1, ld = 1;
  const float a[2] = {0.0f, 0.0f}, b[2] = {0.0f, 0.0f};
  for (char ta : {'N', 'T'}) {
    float c[2] = {1.0f, inf};
    const char tb = 'N';
    qvn::avx::cgemm_nopack_avx(&ta, &tb, &M, &N, &K, alpha, a, &ld, b, &ld, one, c, &ld);
    if (ta == 'N') EXPECT_EQ(c[0], 1.0f);
    else EXPECT_TRUE(std::isnan(c[0]));
    EXPECT_EQ(c[1], inf);
  }
}

TEST(CgemmNopackAvx, AccurateAgainstLongDouble) {
  QVN_REQUIRE_TARGET(target::avx);
  const float alpha[2] = {0.75f, -0.5f}, beta[2] = {-1.25f, 0.5f};
  for (char ta : letters)
    for (char tb : letters) {
      int64_t M = 13, N = 6, K = 37;
      int64_t lda = 40, ldb = 40, ldc = 15;
      const std::vector<float> a = filled(2 * lda * 40, 11), b = filled(2 * ldb * 40, 12);
      std::vector<float> c = filled(2 * ldc * N, 13);
      std::vector<long double> exact;
      gemm_ld(ta, tb, M, N, K, alpha, a.data(), lda, b.data(), ldb, beta, c.data(), ldc, exact);
      qvn::avx::cgemm_nopack_avx(&ta, &tb, &M, &N, &K, alpha, a.data(), &lda, b.data(), &ldb, beta,
                                 c.data(), &ldc);
      // Terms up to 2^12 in magnitude, K + 3 roundings each.
      EXPECT_LT(worst_error(c.data(), ldc, M, N, exact), 4096.0 * 64 * 6e-8) << ta << tb;
    }
}

// A, B and C flush against no-access pages, leading dimensions equal to
// the rows: nothing is read or written outside the operands.
TEST(CgemmNopackAvx, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::avx);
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
          std::vector<float> ref = c;
          qvn::avx::cgemm_nopack_avx(&ta, &tb, &M, &N, &K, alpha, ga.data, &lda, gb.data, &ldb,
                                     beta, gc.data, &ldc);
          qvn::cref::nopack_ref<false>(&ta, &tb, M, N, K, alpha, a.data(), lda, b.data(), ldb, beta,
                                       ref.data(), ldc);
          EXPECT_TRUE(same_bits(gc.data, ref.data(), lc)) << ta << tb << " M=" << M << " K=" << K;
        }
}

}  // namespace
