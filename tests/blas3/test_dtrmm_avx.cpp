// The avx target's DTRMM kernels: bit for bit against their reference
// programs on values whose sums round differently in other orders, the
// documented special values, accuracy against long double, and operands
// flush against inaccessible pages.
#include <gtest/gtest.h>

#include <cmath>

#include "blas3/d/avx/dtrmm_avx_kernels.h"
#include "blas3/d/avx/dtrmm_avx_ref.h"
#include "test_dtrxm_avx_util.h"

namespace {

using namespace dtrxm_avx_test;
using qvn_test::target;

struct letters {
  char side, uplo, trans, diag;
};

std::vector<letters> all_letters() {
  std::vector<letters> v;
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T'})
        for (char d : {'N', 'U'}) v.push_back({s, u, t, d});
  return v;
}

// ---- unblocked ----------------------------------------------------------------------------

TEST(DtrmmUnblockedAvx, MatchesReferenceBitwiseAndLongDouble) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 3;
  for (const letters& l : all_letters())
    for (int64_t m : {1, 2, 5, 16, 17, 35})
      for (int64_t n : {1, 3, 18, 33}) {
        const int64_t order = l.side == 'L' ? m : n, lda = order + 1, ldb = m + 2;
        const std::vector<double> a = triangle(order, lda, l.uplo == 'U', l.diag == 'U', seed);
        std::vector<double> b1 = filled(ldb * n, seed + 1);
        b1[1] = 0.0, b1[ldb * n - 1] = -0.0;  // zeros the left, no-transpose loops skip
        std::vector<double> b2 = b1;
        const std::vector<double> b0 = b1;
        const double alpha = seed % 2 ? 1.0 : -0.75;
        // Lower-case letters act as upper case.
        const char s[2] = {static_cast<char>(l.side | 0x20), 0};
        qvn::avx::dtrmm_unblocked_avx(s, &l.uplo, &l.trans, &l.diag, &m, &n, &alpha, a.data(),
                                      &lda, b1.data(), &ldb);
        qvn::ref::dtrmm_unblocked_avx_ref(l.side, l.uplo, l.trans, l.diag, m, n, alpha, a.data(),
                                          lda, b2.data(), ldb);
        ASSERT_EQ(first_diff(b1.data(), b2.data(), ldb * n), -1)
            << l.side << l.uplo << l.trans << l.diag << " m=" << m << " n=" << n;
        const auto exact = trmm_ld(l.side == 'L', l.uplo == 'U', l.trans == 'T', l.diag == 'U', m,
                                   n, alpha, a, lda, b0.data(), ldb);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i)
            ASSERT_NEAR(b1[i + j * ldb], static_cast<double>(exact[i + j * m]), 1e-13 * order)
                << l.side << l.uplo << l.trans << l.diag << " m=" << m << " n=" << n;
        ++seed;
      }
}

// The long transposed left-side dot products take the four-lane order: row
// 16 of A^T*B sums B(16) and 16 products; lane 0 of P0 gets B(16) + 1, of
// P2 and P3 2^-53 each, and (P0 + P1) + (P2 + P3) = 1 + 2^-52 where a
// running sum would lose both halves of an ulp.
TEST(DtrmmUnblockedAvx, TransposedLeftSumsInFourLanes) {
  QVN_REQUIRE_TARGET(target::avx);
  int64_t m = 17, n = 1, lda = 17, ldb = 17;
  std::vector<double> a(17 * 17, 0.0), b(17, 0.0);
  for (int64_t k = 0; k < 16; ++k) a[k + 16 * lda] = 1.0;
  a[16 + 16 * lda] = kNaN;  // unit diagonal: not read
  b[0] = 1.0, b[8] = 0x1p-53, b[12] = 0x1p-53;
  const std::vector<double> b0 = b;
  const double one = 1.0;
  qvn::avx::dtrmm_unblocked_avx("L", "U", "T", "U", &m, &n, &one, a.data(), &lda, b.data(), &ldb);
  EXPECT_EQ(b[16], 1.0 + 0x1p-52);
  EXPECT_TRUE(same_bits(b.data(), b0.data(), 16));
}

TEST(DtrmmUnblockedAvx, ZerosAndSpecialValues) {
  QVN_REQUIRE_TARGET(target::avx);
  const double* none = static_cast<const double*>(qvn_test::no_access_page());
  // alpha = 0: B becomes +0 without reading A or B's old NaNs; N = 0 touches nothing.
  for (int64_t m : {3, 8, 13}) {
    int64_t n = 2, ld = m + 1;
    std::vector<double> b(ld * n, kNaN);
    const double zero = -0.0;
    qvn::avx::dtrmm_unblocked_avx("R", "U", "N", "N", &m, &n, &zero, none, &ld, b.data(), &ld);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < ld; ++i) {
        const double x = b[i + j * ld];
        if (i < m) ASSERT_TRUE(x == 0.0 && !std::signbit(x));
        else ASSERT_TRUE(std::isnan(x));
      }
    int64_t n0 = 0;
    qvn::avx::dtrmm_unblocked_avx("L", "U", "N", "N", &m, &n0, &zero, none, &ld,
                                  const_cast<double*>(none), &ld);
  }
  // Left, no transpose: a zero B(k, j) keeps its sign and column k of A is
  // not used.
  {
    int64_t m = 3, n = 1, ld = 3;
    std::vector<double> a = {2.0, kNaN, kNaN, 0.5, 3.0, kNaN, kInf, kInf, 4.0};
    double b[3] = {1.0, 1.0, -0.0};
    const double one = 1.0;
    qvn::avx::dtrmm_unblocked_avx("L", "U", "N", "N", &m, &n, &one, a.data(), &ld, b, &ld);
    EXPECT_EQ(b[0], 2.5);
    EXPECT_EQ(b[1], 3.0);
    EXPECT_TRUE(b[2] == 0.0 && std::signbit(b[2]));
  }
  // Right side: a zero of A still meets an infinity of B.
  {
    int64_t m = 1, n = 2, ld = 2, ldb = 1;
    std::vector<double> a = {1.0, kNaN, 0.0, 1.0};
    double b[2] = {kInf, 1.0};
    const double one = 1.0;
    qvn::avx::dtrmm_unblocked_avx("R", "U", "N", "N", &m, &n, &one, a.data(), &ld, b, &ldb);
    EXPECT_TRUE(std::isinf(b[0]));
    EXPECT_TRUE(std::isnan(b[1]));
  }
}

TEST(DtrmmUnblockedAvx, StaysInsideTightOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 90;
  for (const letters& l : all_letters())
    for (int64_t m : {1, 7, 19})
      for (int64_t n : {1, 6, 17}) {
        int64_t order = l.side == 'L' ? m : n;
        const std::vector<double> a0 = triangle(order, order, l.uplo == 'U', l.diag == 'U', seed);
        guarded ga(static_cast<int64_t>(a0.size())), gb(m * n);
        std::copy(a0.begin(), a0.end(), ga.data);
        qvn_test::fill_wide(gb.data, m * n, seed + 1);
        std::vector<double> r(gb.data, gb.data + m * n);
        const double alpha = 1.25;
        qvn::avx::dtrmm_unblocked_avx(&l.side, &l.uplo, &l.trans, &l.diag, &m, &n, &alpha,
                                      ga.data, &order, gb.data, &m);
        qvn::ref::dtrmm_unblocked_avx_ref(l.side, l.uplo, l.trans, l.diag, m, n, alpha, ga.data,
                                          order, r.data(), m);
        ASSERT_TRUE(same_bits(gb.data, r.data(), m * n));
        ++seed;
      }
}

}  // namespace
