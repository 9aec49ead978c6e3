// The plain-loop DTRMM of the mc3 target: all sixteen cases against long
// double (NaN in every part of A it must not read), exact on small
// integers, the fixed bracketing of the transposed side-L sums, the zero
// tests of side L and the alpha = 0 pass.
#include <gtest/gtest.h>

#include <cmath>

#include "blas3/d/mc3/dtrmm_mc3.h"
#include "dtrxm_mc3_util.h"
#include "support/targets.h"

namespace test_dtrmm_unblocked_mc3 {

namespace {

using namespace dtrxm_test;
using qvn_test::target;

void call(const tri_case& c, int64_t m, int64_t n, double alpha, const tri& t, double* b,
          int64_t ldb, bool lower_case = false) {
  const char* side = c.left ? (lower_case ? "l" : "L") : (lower_case ? "r" : "R");
  const char* uplo = c.upper ? (lower_case ? "u" : "U") : (lower_case ? "l" : "L");
  const char* tr = c.trans ? (lower_case ? "c" : "T") : (lower_case ? "n" : "N");
  const char* dg = c.unit ? (lower_case ? "u" : "U") : (lower_case ? "n" : "N");
  qvn::mc3::dtrmm_unblocked_mc3(side, uplo, tr, dg, &m, &n, &alpha, t.a.data(), &t.lda, b, &ldb);
}

TEST(DtrmmUnblockedMc3, EveryCaseAgreesWithLongDouble) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 1;
  for (const tri_case& c : all_cases())
    for (auto mn : {std::pair<int64_t, int64_t>{1, 1}, {7, 5}, {13, 20}, {20, 13}})
      for (double alpha : {1.0, -0.75}) {
        const int64_t m = mn.first, n = mn.second, k = c.left ? m : n;
        tri t = wild_tri(k, k + 2, c.upper, c.unit, seed++);
        mat b(m, n, m + 1, seed++);
        const product want = trmm_ld(c, m, n, alpha, t, b.p(), b.ld);
        call(c, m, n, alpha, t, b.p(), b.ld, seed % 2 == 0);
        expect_close(want, m, n, k, b.p(), b.ld, name(c));
        EXPECT_TRUE(b.outside_intact()) << name(c);
      }
}

TEST(DtrmmUnblockedMc3, SmallIntegersGiveExactResults) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const tri_case& c : all_cases()) {
    const int64_t m = 11, n = 9, k = c.left ? m : n;
    tri t(k, k, c.upper, c.unit, [](int64_t i, int64_t j) { return double((i * 3 + j * 5) % 7 - 3) + (i == j ? 5 : 0); });
    mat b(m, n, m, 3);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b.v[i + j * m] = double((i * 7 + j * 2) % 9 - 4);
    const product want = trmm_ld(c, m, n, 2.0, t, b.p(), b.ld);
    call(c, m, n, 2.0, t, b.p(), b.ld);
    for (int64_t i = 0; i < m * n; ++i) ASSERT_EQ(b.v[i], static_cast<double>(want.v[i])) << name(c);
  }
}

// Transposed side L: from eight off-diagonal terms on, the sum runs in four
// two-lane partial sums, so the ones in lanes 2 of P0 and P1 meet each
// other before they meet 2^53.
TEST(DtrmmUnblockedMc3, TransposedLeftSumsHaveTheirBracketing) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (int64_t q : {7, 8}) {
    for (bool upper : {true, false}) {
      const int64_t m = q + 1, n = 1;
      // Row i of the result takes the diagonal B(i) and the q others.
      const int64_t i = upper ? q : 0;
      tri t(m, m, upper, true, [](int64_t, int64_t) { return 0.0; });
      std::vector<double> b(static_cast<size_t>(m), 0.0);
      b[static_cast<size_t>(i)] = 0x1p53;
      // t(2) and t(4): the second and fourth off-diagonal products.
      const int64_t k2 = upper ? 1 : i + 2, k4 = upper ? 3 : i + 4;
      b[static_cast<size_t>(k2)] = b[static_cast<size_t>(k4)] = 1.0;
      // op(A)(i, k) = A(k, i), inside the named triangle on either side.
      t.a[k2 + i * m] = t.a[k4 + i * m] = 1.0;
      const tri_case c{true, upper, true, true};
      call(c, m, n, 1.0, t, b.data(), m);
      EXPECT_EQ(b[static_cast<size_t>(i)], q == 8 ? 0x1p53 + 2 : 0x1p53) << q << upper;
    }
  }
}

TEST(DtrmmUnblockedMc3, ZeroTestsAndAlphaZero) {
  QVN_REQUIRE_TARGET(target::mc3);
  // Side L, op(A) = A: a zero B(k, j) skips column k of A, so an infinity
  // there never reaches B.
  {
    tri t(3, 3, true, false, [](int64_t i, int64_t j) { return i == 0 && j == 1 ? inf_ : 1.0; });
    double b[3] = {1.0, 0.0, 2.0};
    const tri_case c{true, true, false, false};
    call(c, 3, 1, 1.0, t, b, 3);
    EXPECT_EQ(b[0], 3.0);
  }
  // Side R: a zero off-diagonal entry is still applied, so 0 * Inf is NaN.
  {
    tri t(2, 2, true, true, [](int64_t, int64_t) { return 0.0; });
    double b[2] = {inf_, 1.0};
    const tri_case c{false, true, false, true};
    call(c, 1, 2, 1.0, t, b, 1);
    EXPECT_TRUE(std::isnan(b[1]));
  }
  // alpha 0 (either sign): +0.0 everywhere, A never read; n = 0 changes nothing.
  for (double alpha : {0.0, -0.0}) {
    tri t(4, 4, true, false, [](int64_t, int64_t) { return nan_; });
    mat b(4, 3, 5, 9);
    b.v[2] = nan_;
    call({false, true, true, false}, 4, 3, alpha, t, b.p(), b.ld);
    for (int64_t j = 0; j < 3; ++j)
      for (int64_t i = 0; i < 4; ++i) EXPECT_TRUE(qvn_test::same_bits(b.v[i + j * 5], 0.0));
    EXPECT_TRUE(b.outside_intact());
  }
  mat b(4, 3, 4, 9);
  const std::vector<double> b0 = b.v;
  tri t(4, 4, true, false, [](int64_t, int64_t) { return 1.0; });
  call({true, true, false, false}, 4, 0, 0.0, t, b.p(), 4);
  call({true, true, false, false}, 0, 3, 2.0, t, b.p(), 4);
  EXPECT_TRUE(qvn_test::same_bits(b0.data(), b.v.data(), static_cast<int64_t>(b0.size())));
}

}  // namespace

}  // namespace test_dtrmm_unblocked_mc3
