// The avx target's DTRMM kernels: bit for bit against their reference
// programs on values whose sums round differently in other orders, the
// special values that fix signs and NaNs, accuracy against long double,
// and operands flush against inaccessible pages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blas3/d/avx/dtrmm_avx_kernels.h"
#include "blas3/d/avx/dtrmm_avx_ref.h"
#include "blas3/d/avx/dtrmm_split.h"
#include "blas3/d/dgemm.h"
#include "test_dtrxm_avx_util.h"

namespace test_dtrmm_avx {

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


// ---- left leaf: triangle packing ----------------------------------------------------------

TEST(DtrmmPackTriAvx, WorkedLayout) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t n = 8, lda = 8;
  std::vector<double> A(64);
  for (int64_t j = 0; j < 8; ++j)
    for (int64_t i = 0; i < 8; ++i) A[i + j * 8] = 10.0 * (i + 1) + (j + 1);  // Aij, 1-based
  auto x = [](int i, int j) { return 10.0 * i + j; };
  const std::vector<double> un = {
      x(1, 1), 0, x(1, 2), x(2, 2), x(1, 3), x(2, 3), x(3, 3), 0, x(1, 4), x(2, 4), x(3, 4),
      x(4, 4), x(1, 5), x(2, 5), x(3, 5), x(4, 5), x(1, 6), x(2, 6), x(3, 6), x(4, 6), x(1, 7),
      x(2, 7), x(3, 7), x(4, 7), x(1, 8), x(2, 8), x(3, 8), x(4, 8), x(5, 5), 0, x(5, 6),
      x(6, 6), x(5, 7), x(6, 7), x(7, 7), 0, x(5, 8), x(6, 8), x(7, 8), x(8, 8)};
  const std::vector<double> ln = {
      x(8, 8), 0, x(8, 7), x(7, 7), x(8, 6), x(7, 6), x(6, 6), 0, x(8, 5), x(7, 5), x(6, 5),
      x(5, 5), x(8, 4), x(7, 4), x(6, 4), x(5, 4), x(8, 3), x(7, 3), x(6, 3), x(5, 3), x(8, 2),
      x(7, 2), x(6, 2), x(5, 2), x(8, 1), x(7, 1), x(6, 1), x(5, 1), x(4, 4), 0, x(4, 3),
      x(3, 3), x(4, 2), x(3, 2), x(2, 2), 0, x(4, 1), x(3, 1), x(2, 1), x(1, 1)};
  std::vector<double> out(41, -7.0);
  qvn::avx::dtrmm_pack_tri_avx("U", "N", "N", &n, A.data(), &lda, out.data());
  EXPECT_TRUE(same_bits(out.data(), un.data(), 40));
  EXPECT_EQ(out[40], -7.0);
  qvn::avx::dtrmm_pack_tri_avx("l", "n", "n", &n, A.data(), &lda, out.data());
  EXPECT_TRUE(same_bits(out.data(), ln.data(), 40));
}

TEST(DtrmmPackTriAvx, EveryCaseMatchesReference) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 60;
  for (const char* uplo : {"U", "L", "l"})
    for (const char* trans : {"N", "T", "c", "n"})
      for (const char* diag : {"N", "U", "u"})
        for (int64_t n : {4, 8, 12, 20}) {
          const int64_t lda = n + 1;
          const bool unit = diag[0] == 'U' || diag[0] == 'u';
          std::vector<double> a = triangle(n, lda, uplo[0] == 'U', unit, seed++);
          a[2] = -0.0;  // a signed zero (inside or outside the triangle) travels as it is
          const std::vector<double> want =
              qvn::ref::dtrmm_pack_tri_avx_ref(uplo[0], trans[0], diag[0], n, a.data(), lda);
          ASSERT_EQ(static_cast<int64_t>(want.size()), n * (n + 2) / 2);
          std::vector<double> out(want.size() + 1, -7.0);
          qvn::avx::dtrmm_pack_tri_avx(uplo, trans, diag, &n, a.data(), &lda, out.data());
          ASSERT_TRUE(same_bits(out.data(), want.data(), static_cast<int64_t>(want.size())))
              << uplo << trans << diag << " n=" << n;
          ASSERT_EQ(out.back(), -7.0);
          for (size_t i = 0; i < want.size(); ++i) ASSERT_FALSE(std::isnan(out[i]));
        }
}

// ---- left leaf: packed multiply -----------------------------------------------------------

// 16-byte aligned doubles.
struct aligned16 {
  std::vector<double> raw;
  double* p;
  explicit aligned16(size_t n) : raw(n + 2) {
    p = raw.data() + ((reinterpret_cast<uintptr_t>(raw.data()) & 15) ? 1 : 0);
  }
};

TEST(DtrmmPackmulAvx, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 70;
  for (bool down : {true, false})
    for (bool unit : {false, true})
      for (int64_t m : {4, 8, 12, 28, 64})
        for (int64_t n : {0, 3, 4, 6, 8, 13}) {
          // A random upper triangle W, packed by the packing routine ("U", "N").
          const int64_t lda = m;
          const std::vector<double> a = triangle(m, lda, true, false, seed);
          aligned16 tri(static_cast<size_t>(m * (m + 2) / 2)), work(static_cast<size_t>(8 * m));
          const char* dg = unit ? "U" : "N";
          qvn::avx::dtrmm_pack_tri_avx("U", "N", dg, &m, a.data(), &lda, tri.p);
          const int64_t ldb = m + 3, rows = ldb * (n > 0 ? n : 1);
          std::vector<double> b1 = filled(rows + 2, seed + 1), b2 = b1;
          // The block: rows 1 .. m (down) or m .. 1 (up, given at row m).
          const int64_t first = down ? 1 : m;
          const int64_t u = unit;
          (down ? qvn::avx::dtrmm_packmul_n_avx : qvn::avx::dtrmm_packmul_t_avx)(
              &m, &n, tri.p, work.p, b1.data() + first, &ldb, &u);
          auto t = [&](int64_t r, int64_t s) { return r == s && unit ? 1.0 : a[r + s * lda]; };
          qvn::ref::dtrmm_packmul_avx_ref(m, n, t, unit, b2.data() + first, down ? 1 : -1, ldb);
          ASSERT_EQ(first_diff(b1.data(), b2.data(), rows + 2), -1)
              << (down ? "n" : "t") << " unit=" << unit << " m=" << m << " n=" << n;
          ++seed;
        }
}

// The unit variant on a packed diagonal of 1.0 equals the general one.
TEST(DtrmmPackmulAvx, UnitEqualsGeneralOnOnes) {
  QVN_REQUIRE_TARGET(target::avx);
  int64_t m = 12, n = 8, lda = 12, ldb = 12;
  const std::vector<double> a = triangle(m, lda, true, false, 5);
  aligned16 tri(84), work(96);
  qvn::avx::dtrmm_pack_tri_avx("U", "N", "U", &m, a.data(), &lda, tri.p);
  std::vector<double> b1 = filled(96, 6), b2 = b1;
  b1[1] = b2[1] = -0.0;  // row 1 starts from +0: -0 + 1.0*(-0) gives +0 in both
  const int64_t one = 1, zero = 0;
  qvn::avx::dtrmm_packmul_n_avx(&m, &n, tri.p, work.p, b1.data(), &ldb, &one);
  qvn::avx::dtrmm_packmul_n_avx(&m, &n, tri.p, work.p, b2.data(), &ldb, &zero);
  EXPECT_TRUE(same_bits(b1.data(), b2.data(), 96));
}

// Start values: row 0 of a panel starts from its diagonal term, row 1 from
// +0. With T = I and B's column (-0, -0, -1, -1), every term of rows 0 and
// 1 is -0: row 0 stays -0, row 1 becomes +0 (+0 + -0).
TEST(DtrmmPackmulAvx, StartValuesOfThePanelRows) {
  QVN_REQUIRE_TARGET(target::avx);
  int64_t m = 4, n = 4, lda = 4, ldb = 4;
  std::vector<double> a(16, 0.0);
  for (int i = 0; i < 4; ++i) a[i * 5] = 1.0;
  aligned16 tri(12), work(32);
  for (const int64_t unit : {int64_t{0}, int64_t{1}}) {
    qvn::avx::dtrmm_pack_tri_avx("U", "N", unit ? "U" : "N", &m, a.data(), &lda, tri.p);
    std::vector<double> b(16);
    for (int j = 0; j < 4; ++j) b[4 * j] = -0.0, b[4 * j + 1] = -0.0, b[4 * j + 2] = -1.0, b[4 * j + 3] = -1.0;
    qvn::avx::dtrmm_packmul_n_avx(&m, &n, tri.p, work.p, b.data(), &ldb, &unit);
    for (int j = 0; j < 4; ++j) {
      EXPECT_TRUE(b[4 * j] == 0.0 && std::signbit(b[4 * j])) << unit;
      EXPECT_TRUE(b[4 * j + 1] == 0.0 && !std::signbit(b[4 * j + 1])) << unit;
      EXPECT_EQ(b[4 * j + 2], -1.0);
    }
  }
}

// ---- left leaf ----------------------------------------------------------------------------

struct leaf_areas {
  aligned16 tri, work;
  qvn::dtrmm_level levels[3];
  explicit leaf_areas(int64_t m) : tri(static_cast<size_t>(m * (m + 2) / 2 + 2)), work(static_cast<size_t>(8 * m + 8)) {
    for (auto& l : levels) l = qvn::dtrmm_level{-1, 0, 0, tri.p, work.p};
  }
};

TEST(DtrmmLeafLeftAvx, EveryCaseAndShape) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 300;
  for (bool upper : {true, false})
    for (bool notr : {true, false})
      for (char diag : {'N', 'U', 'u'})
        for (int64_t m : {1, 3, 4, 5, 6, 7, 8, 13, 30, 64})
          for (int64_t n : {1, 3, 4, 5, 8, 11}) {
            const int64_t lda = m + 1, ldb = m + 2;
            const bool unit = diag != 'N';
            const std::vector<double> a = triangle(m, lda, upper, unit, seed);
            std::vector<double> b = filled(ldb * n, seed + 1);
            const std::vector<double> b0 = b;
            leaf_areas ar(m);
            const char up = upper, nt = notr, tt = !notr, dg[2] = {diag, 0};
            const double one = 1.0;
            const int64_t last = 2;
            qvn::avx::dtrmm_leaf_left_avx(&up, &nt, &tt, dg, &m, &n, &one, a.data(), &lda,
                                          b.data(), &ldb, 1, &last, ar.levels);
            const auto exact = trmm_ld(true, upper, !notr, unit, m, n, 1.0, a, lda, b0.data(), ldb);
            for (int64_t j = 0; j < n; ++j) {
              for (int64_t i = 0; i < m; ++i)
                ASSERT_NEAR(b[i + j * ldb], static_cast<double>(exact[i + j * m]), 1e-12 * m)
                    << upper << notr << diag << " m=" << m << " n=" << n << " i=" << i << " j=" << j;
              for (int64_t i = m; i < ldb; ++i)
                ASSERT_TRUE(same_bits(b[i + j * ldb], b0[i + j * ldb]));
            }
            ++seed;
          }
}

// ---- right-side small-N kernels -----------------------------------------------------------

struct rsmall {
  const char* name;
  qvn::avx::dtrmm_right_small_sig* fn;
  bool trans, upper;
};
const rsmall rsmalls[] = {
    {"upper_n", qvn::avx::dtrmm_right_small_upper_n_avx, false, true},
    {"lower_n", qvn::avx::dtrmm_right_small_lower_n_avx, false, false},
    {"upper_t", qvn::avx::dtrmm_right_small_upper_t_avx, true, true},
    {"lower_t", qvn::avx::dtrmm_right_small_lower_t_avx, true, false},
};

TEST(DtrmmRightSmallAvx, MatchesReferenceBitwiseAndLongDouble) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 400;
  for (const rsmall& k : rsmalls)
    for (char diag : {'N', 'n', 'U', 'X'})
      for (double alpha : {1.0, -0.75})
        for (int64_t n : {1, 2, 3, 4, 5, 7, 8, 9, 10, 12, 16})
          for (int64_t m : {0, 1, 3, 4, 17, 19, 20, 37}) {
            const bool unit = !(diag == 'N' || diag == 'n');
            const int64_t lda = n + 1, ldb = m + 2;
            const std::vector<double> a = triangle(n, lda, k.upper, unit, seed);
            std::vector<double> b1 = filled(ldb * n, seed + 1), b2 = b1;
            const std::vector<double> b0 = b1;
            const char dg[2] = {diag, 0};
            k.fn(dg, &m, &n, &alpha, a.data(), &lda, b1.data(), &ldb);
            qvn::ref::dtrmm_right_small_avx_ref(k.trans, k.upper, diag, m, n, alpha, a.data(), lda,
                                                b2.data(), ldb);
            ASSERT_EQ(first_diff(b1.data(), b2.data(), ldb * n), -1)
                << k.name << " diag=" << diag << " alpha=" << alpha << " n=" << n << " m=" << m;
            const auto exact = trmm_ld(false, k.upper, k.trans, unit, m, n, alpha, a, lda, b0.data(), ldb);
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < m; ++i)
                ASSERT_NEAR(b1[i + j * ldb], static_cast<double>(exact[i + j * m]), 1e-12 * n)
                    << k.name << " n=" << n << " m=" << m;
            ++seed;
          }
}

// The selector: each flag pair reaches its member (the transpose byte has no
// say); results equal the member's bit for bit.
TEST(DtrmmRightSmallAvx, SelectorTable) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const rsmall& k : rsmalls)
    for (char tt : {0, 1}) {
      int64_t m = 9, n = 6, lda = 6, ldb = 9;
      const std::vector<double> a = triangle(n, lda, k.upper, false, 11);
      std::vector<double> b1 = filled(54, 12), b2 = b1;
      const double alpha = 0.5;
      const char up = k.upper, nt = !k.trans;
      qvn::avx::dtrmm_right_small_select_avx(&up, &nt, &tt, "N", &m, &n, &alpha, a.data(), &lda,
                                             b1.data(), &ldb);
      k.fn("N", &m, &n, &alpha, a.data(), &lda, b2.data(), &ldb);
      EXPECT_TRUE(same_bits(b1.data(), b2.data(), 54)) << k.name;
    }
}

// N = 2, unit, alpha 1, a zero entry: DAXPY does nothing, so an infinity in
// the source column stays out; with alpha 2 the zero is multiplied.
TEST(DtrmmRightSmallAvx, ZeroEntryAndInfinity) {
  QVN_REQUIRE_TARGET(target::avx);
  int64_t m = 3, n = 2, lda = 2, ldb = 3;
  const double a[4] = {kNaN, kNaN, 0.0, kNaN};  // upper, A(0, 1) = 0, unit
  double b[6] = {kInf, 1.0, 2.0, 3.0, 4.0, 5.0};
  const double one = 1.0, two = 2.0;
  qvn::avx::dtrmm_right_small_upper_n_avx("U", &m, &n, &one, a, &lda, b, &ldb);
  EXPECT_EQ(b[3], 3.0);
  qvn::avx::dtrmm_right_small_upper_n_avx("U", &m, &n, &two, a, &lda, b, &ldb);
  EXPECT_TRUE(std::isnan(b[3]));
  EXPECT_EQ(b[4], 8.0);
}

TEST(DtrmmRightSmallAvx, StaysInsideTightB) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 40;
  for (const rsmall& k : rsmalls)
    for (int64_t n : {2, 3, 8, 9, 13})
      for (int64_t m : {1, 5, 19}) {
        const std::vector<double> a = triangle(n, n, k.upper, false, seed);
        guarded gb(m * n);
        qvn_test::fill_wide(gb.data, m * n, seed + 1);
        std::vector<double> r(gb.data, gb.data + m * n);
        const double alpha = 1.5;
        k.fn("N", &m, &n, &alpha, a.data(), &n, gb.data, &m);
        qvn::ref::dtrmm_right_small_avx_ref(k.trans, k.upper, 'N', m, n, alpha, a.data(), n,
                                            r.data(), m);
        ASSERT_TRUE(same_bits(gb.data, r.data(), m * n)) << k.name;
        ++seed;
      }
}

// ---- in-register small path ---------------------------------------------------------------

TEST(DtrmmSmallAvx, MatchesReferenceBitwiseAndLongDouble) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 700;
  for (const char* side : {"L", "r"})
    for (const char* uplo : {"U", "l"})
      for (const char* trans : {"N", "t", "C"})
        for (const char* diag : {"N", "u"})
          for (double alpha : {1.0, -0.75})
            for (int64_t order = 1; order <= 10; ++order)
              for (int64_t other : {0, 1, 3, 4, 7, 16, 17, 18, 21, 31}) {
                const bool left = side[0] == 'L', unit = diag[0] == 'u';
                const bool upper = uplo[0] == 'U', tr = trans[0] != 'N';
                int64_t m = left ? order : other, n = left ? other : order;
                const int64_t lda = order + 1, ldb = m + 2;
                const std::vector<double> a = triangle(order, lda, upper, unit, seed);
                std::vector<double> b1 = filled(ldb * (n > 0 ? n : 1), seed + 1), b2 = b1;
                const std::vector<double> b0 = b1;
                qvn::avx::dtrmm_small_avx(side, uplo, trans, diag, &m, &n, &alpha, lda, a.data(),
                                          ldb, b1.data());
                qvn::ref::dtrmm_small_avx_ref(side[0], uplo[0], trans[0], diag[0], m, n, alpha,
                                              lda, a.data(), ldb, b2.data());
                ASSERT_EQ(first_diff(b1.data(), b2.data(), static_cast<int64_t>(b1.size())), -1)
                    << side << uplo << trans << diag << " alpha=" << alpha << " m=" << m
                    << " n=" << n;
                const auto exact = trmm_ld(left, upper, tr, unit, m, n, alpha, a, lda, b0.data(), ldb);
                for (int64_t j = 0; j < n; ++j)
                  for (int64_t i = 0; i < m; ++i)
                    ASSERT_NEAR(b1[i + j * ldb], static_cast<double>(exact[i + j * m]), 1e-12 * order);
                ++seed;
              }
}

// Worked chains, written out: m = 4, U, N, unit, alpha 1: row 3
// keeps its bits and row 0 is ((B0 + A01*B1) + A02*B2) + A03*B3; with L,
// row 0 keeps its bits and row 3 is ((A30*B0 + A31*B1) + A32*B2) + B3.
TEST(DtrmmSmallAvx, WorkedChains) {
  QVN_REQUIRE_TARGET(target::avx);
  int64_t m = 4, n = 5, ld = 4;
  const std::vector<double> a = filled(16, 1);
  std::vector<double> b = filled(20, 2);
  const std::vector<double> b0 = b;
  const double one = 1.0;
  qvn::avx::dtrmm_small_avx("L", "U", "N", "U", &m, &n, &one, ld, a.data(), ld, b.data());
  for (int64_t j = 0; j < n; ++j) {
    const double* c = b0.data() + 4 * j;
    EXPECT_TRUE(same_bits(b[4 * j], ((c[0] + a[4] * c[1]) + a[8] * c[2]) + a[12] * c[3]));
    EXPECT_TRUE(same_bits(b[4 * j + 3], c[3]));
  }
  b = b0;
  qvn::avx::dtrmm_small_avx("L", "L", "N", "U", &m, &n, &one, ld, a.data(), ld, b.data());
  for (int64_t j = 0; j < n; ++j) {
    const double* c = b0.data() + 4 * j;
    EXPECT_TRUE(same_bits(b[4 * j + 3], ((a[3] * c[0] + a[7] * c[1]) + a[11] * c[2]) + c[3]));
    EXPECT_TRUE(same_bits(b[4 * j], c[0]));
  }
}

// alpha = 0 clears the block (NaN included) without reading A; an order
// above 10 or a NaN alpha.
TEST(DtrmmSmallAvx, ZeroPathAndLimits) {
  QVN_REQUIRE_TARGET(target::avx);
  const double* none = static_cast<const double*>(qvn_test::no_access_page());
  for (int64_t m : {2, 5, 13}) {
    int64_t n = 2;
    std::vector<double> b(static_cast<size_t>((m + 1) * n), kNaN);
    const double zero = -0.0;
    qvn::avx::dtrmm_small_avx("R", "U", "N", "N", &m, &n, &zero, 1, none, m + 1, b.data());
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i <= m; ++i) {
        const double x = b[i + j * (m + 1)];
        if (i < m) ASSERT_TRUE(x == 0.0 && !std::signbit(x));
        else ASSERT_TRUE(std::isnan(x));
      }
  }
  {
    int64_t m = 11, n = 2;
    std::vector<double> b = filled(22, 3);
    const std::vector<double> b0 = b;
    const double two = 2.0;
    qvn::avx::dtrmm_small_avx("L", "U", "N", "N", &m, &n, &two, 11, none, 11, b.data());
    EXPECT_TRUE(same_bits(b.data(), b0.data(), 22));
  }
  {
    int64_t m = 3, n = 2;
    const std::vector<double> a = triangle(3, 3, true, true, 4);
    std::vector<double> b = filled(6, 5);
    qvn::avx::dtrmm_small_avx("L", "U", "N", "U", &m, &n, &kNaN, 3, a.data(), 3, b.data());
    for (double x : b) EXPECT_TRUE(std::isnan(x));
  }
}

TEST(DtrmmSmallAvx, StaysInsideTightB) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 50;
  for (const char* side : {"L", "R"})
    for (int64_t order : {1, 2, 3, 10})
      for (int64_t other : {1, 5, 17}) {
        int64_t m = side[0] == 'L' ? order : other, n = side[0] == 'L' ? other : order;
        const std::vector<double> a = triangle(order, order, false, false, seed);
        guarded gb(m * n);
        qvn_test::fill_wide(gb.data, m * n, seed + 1);
        std::vector<double> r(gb.data, gb.data + m * n);
        const double alpha = 1.5;
        qvn::avx::dtrmm_small_avx(side, "L", "N", "N", &m, &n, &alpha, order, a.data(), m, gb.data);
        qvn::ref::dtrmm_small_avx_ref(side[0], 'L', 'N', 'N', m, n, alpha, order, a.data(), m,
                                      r.data());
        ASSERT_TRUE(same_bits(gb.data, r.data(), m * n)) << side << order << " " << other;
        ++seed;
      }
}

// ---- recursive splitters ------------------------------------------------------------------

// The splitters over the real leaves, with the unpacked DGEMM standing in
// for the blocked one (the same product).
struct real_calls {
  static void gemm(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                   const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
                   const double* b, const int64_t* ldb, const double* beta, double* c,
                   const int64_t* ldc) {
    EXPECT_TRUE(*m >= 1 && *n >= 1 && *k >= 1 && *beta == 1.0);
    qvn::avx::dgemm_nopack_avx(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  }
  static constexpr auto& leaf_left = qvn::avx::dtrmm_leaf_left_avx;
  static constexpr auto& right_small = qvn::avx::dtrmm_right_small_select_avx;
};
using real_split = qvn::dtrmm_split_plan<real_calls>;

// The variant's table: left 256/128/64 rows in panels of 1000 columns,
// right 256/64/16 columns over all rows; or a small one (left 12/8/4 rows,
// panels of 7; right 12/8/4 columns, passes of 5 rows).
struct split_table {
  aligned16 tri, work;
  qvn::dtrmm_level lv[3];
  int64_t last = 2;
  split_table(bool left, bool small, int64_t order_flag) : tri(64 * 66 / 2 + 2), work(8 * 64) {
    const int64_t lb[3] = {256, 128, 64}, rb[3] = {256, 64, 16}, sb[3] = {12, 8, 4};
    for (int l = 0; l < 3; ++l) {
      if (left)
        lv[l] = {small ? sb[l] : lb[l], small ? 7 : 1000, order_flag, tri.p, work.p};
      else
        lv[l] = {small ? 5 : -1, small ? sb[l] : rb[l], order_flag, nullptr, nullptr};
    }
  }
  // The variant's starting level.
  int64_t start(bool left, int64_t order) const {
    for (int64_t l = 0; l < 3; ++l)
      if (left ? lv[l].row_block <= order : lv[l].col_block < order) return l;
    return 0;
  }
};

TEST(DtrmmSplitAvx, ProductsOfEveryCase) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 800;
  struct shape { bool left; int64_t m, n; bool small; };
  const shape shapes[] = {{true, 11, 5, false},  {true, 64, 9, false},  {true, 65, 4, false},
                          {true, 300, 3, false}, {true, 30, 17, true},  {true, 13, 15, true},
                          {false, 5, 11, false}, {false, 33, 17, false}, {false, 3, 65, false},
                          {false, 2, 257, false}, {false, 13, 30, true}, {false, 11, 13, true}};
  for (const shape& sh : shapes)
    for (bool upper : {true, false})
      for (int tr = 0; tr < 3; ++tr)  // N, T, C
        for (int64_t order_flag : {0, 1})
          for (char diag : {'N', 'U'}) {
            int64_t m = sh.m, n = sh.n;
            const int64_t order = sh.left ? m : n, lda = order + 1, ldb = m + 1;
            const bool unit = diag == 'U';
            const std::vector<double> a = triangle(order, lda, upper, unit, seed);
            std::vector<double> b = filled(ldb * n, seed + 1);
            const std::vector<double> b0 = b;
            split_table t(sh.left, sh.small, order_flag);
            const char up = upper, on = tr == 0, ot = tr == 1, dg[2] = {diag, 0};
            const double alpha = sh.left ? 1.0 : -0.75;
            (sh.left ? real_split::left : real_split::right)(&up, &on, &ot, dg, &m, &n, &alpha,
                                                             a.data(), &lda, b.data(), &ldb,
                                                             t.start(sh.left, order), &t.last, t.lv);
            const auto exact = trmm_ld(sh.left, upper, tr != 0, unit, m, n, alpha, a, lda, b0.data(), ldb);
            for (int64_t j = 0; j < n; ++j) {
              for (int64_t i = 0; i < m; ++i)
                ASSERT_NEAR(b[i + j * ldb], static_cast<double>(exact[i + j * m]), 1e-12 * order)
                    << (sh.left ? "L" : "R") << upper << tr << order_flag << diag << " m=" << m
                    << " n=" << n << " i=" << i << " j=" << j;
              ASSERT_TRUE(same_bits(b[m + j * ldb], b0[m + j * ldb]));
            }
            ++seed;
          }
}

// What the splitters call, recorded: block sizes, the level the left leaf
// is given, and the letter of transposed blocks.
struct call { std::string who; int64_t m, n, k, level; std::string letters; };
std::vector<call> g_calls;
struct recording {
  static void gemm(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                   const int64_t* k, const double*, const double*, const int64_t*, const double*,
                   const int64_t*, const double*, double*, const int64_t*) {
    g_calls.push_back({"gemm", *m, *n, *k, -1, std::string(ta, 1) + std::string(tb, 1)});
  }
  static void leaf_left(const char*, const char*, const char*, const char*, const int64_t* m,
                        const int64_t* n, const double*, const double*, const int64_t*, double*,
                        const int64_t*, int64_t level, const int64_t*, const qvn::dtrmm_level*) {
    g_calls.push_back({"leaf", *m, *n, 0, level, ""});
  }
  static void right_small(const char*, const char*, const char*, const char*, const int64_t* m,
                          const int64_t* n, const double*, const double*, const int64_t*, double*,
                          const int64_t*) {
    g_calls.push_back({"small", *m, *n, 0, -1, ""});
  }
};
using rec_split = qvn::dtrmm_split_plan<recording>;

TEST(DtrmmSplitAvx, BlockWalk) {
  std::vector<double> none(1);
  const double one = 1.0;
  // Left, upper, A, M = 300 from level 0, panels of 1000 over N = 2500: per
  // panel blocks 256 (to level 1: 128, 128, each to level 2: 64, 64) and 44
  // (to level 1, small enough for the leaf); the leaf always gets level 2.
  {
    split_table t(true, false, 1);
    int64_t m = 300, n = 2500, ld = 300;
    const char up = 1, on = 1, ot = 0;
    g_calls.clear();
    rec_split::left(&up, &on, &ot, "N", &m, &n, &one, none.data(), &ld, none.data(), &ld, 0,
                    &t.last, t.lv);
    std::vector<int64_t> leaves, widths;
    for (const call& c : g_calls)
      if (c.who == "leaf") {
        leaves.push_back(c.m), widths.push_back(c.n);
        EXPECT_EQ(c.level, 2);
      }
    const std::vector<int64_t> per_panel = {64, 64, 64, 64, 44};
    ASSERT_EQ(leaves.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
      EXPECT_EQ(leaves[i], per_panel[i % 5]);
      EXPECT_EQ(widths[i], i < 10 ? 1000 : 500);
    }
  }
  // Left, lower, transposed with "C" (op-T flag clear): every block of A in
  // a DGEMM goes as "C"; lower A^T sweeps forward, so the last leaf is the
  // 44-row block.
  {
    split_table t(true, false, 1);
    int64_t m = 300, n = 3, ld = 300;
    const char up = 0, on = 0, ot = 0;
    g_calls.clear();
    rec_split::left(&up, &on, &ot, "N", &m, &n, &one, none.data(), &ld, none.data(), &ld, 0,
                    &t.last, t.lv);
    for (const call& c : g_calls) {
      if (c.who == "gemm") {
        EXPECT_EQ(c.letters, "CN");
      }
    }
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.back().who, "leaf");
    EXPECT_EQ(g_calls.back().m, 44);
    EXPECT_EQ(g_calls.front().who, "leaf");  // the first block gets no DGEMM
  }
  // Right, N = 257 from level 0: blocks 256 and 1; rows never split; A
  // upper, op T with the op-T flag: "T" for the block.
  {
    split_table t(false, false, 0);
    int64_t m = 1000, n = 257, ld = 1000;
    const char up = 1, on = 0, ot = 1;
    g_calls.clear();
    rec_split::right(&up, &on, &ot, "N", &m, &n, &one, none.data(), &ld, none.data(), &ld, 0,
                     &t.last, t.lv);
    int64_t cols = 0;
    for (const call& c : g_calls) {
      if (c.who == "small") {
        EXPECT_EQ(c.m, 1000);
        EXPECT_LE(c.n, 16);
        cols += c.n;
      } else {
        EXPECT_EQ(c.letters, "NT");
        EXPECT_EQ(c.m, 1000);
      }
    }
    EXPECT_EQ(cols, 257);
  }
  // Right with 11 <= N <= 16: level 0 goes straight to the leaf.
  {
    split_table t(false, false, 1);
    int64_t m = 7, n = 13, ld = 7;
    const char up = 0, on = 1, ot = 0;
    g_calls.clear();
    rec_split::right(&up, &on, &ot, "N", &m, &n, &one, none.data(), &ld, none.data(), &ld, 0,
                     &t.last, t.lv);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].who, "small");
    EXPECT_EQ(g_calls[0].n, 13);
  }
  // Nothing for N < 1 or M < 1.
  {
    split_table t(true, false, 0);
    int64_t m = 100, n = 0, ld = 100, m0 = 0, n5 = 5;
    const char up = 1, on = 1, ot = 0;
    g_calls.clear();
    rec_split::left(&up, &on, &ot, "N", &m, &n, &one, none.data(), &ld, none.data(), &ld, 0,
                    &t.last, t.lv);
    split_table tr(false, false, 0);
    rec_split::right(&up, &on, &ot, "N", &m0, &n5, &one, none.data(), &ld, none.data(), &ld, 0,
                     &tr.last, tr.lv);
    EXPECT_TRUE(g_calls.empty());
  }
}

// The left leaf with tight A and B flush against inaccessible pages.
TEST(DtrmmLeafLeftAvx, StaysInsideTightOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 33;
  for (bool upper : {true, false})
    for (bool notr : {true, false})
      for (bool at_end : {true, false})
        for (int64_t m : {7, 12})
          for (int64_t n : {5, 8}) {
            const std::vector<double> a0 = triangle(m, m, upper, false, seed);
            guarded ga(m * m, at_end), gb(m * n, at_end);
            std::copy(a0.begin(), a0.end(), ga.data);
            qvn_test::fill_wide(gb.data, m * n, seed + 1);
            const std::vector<double> b0(gb.data, gb.data + m * n);
            leaf_areas ar(m);
            const char up = upper, nt = notr, tt = !notr;
            const double one = 1.0;
            const int64_t last = 2;
            int64_t mm = m, nn = n;
            qvn::avx::dtrmm_leaf_left_avx(&up, &nt, &tt, "N", &mm, &nn, &one, ga.data, &mm,
                                          gb.data, &mm, 1, &last, ar.levels);
            const auto exact = trmm_ld(true, upper, !notr, false, m, n, 1.0, a0, m, b0.data(), m);
            for (int64_t i = 0; i < m * n; ++i)
              ASSERT_NEAR(gb.data[i], static_cast<double>(exact[i]), 1e-12 * m);
            ++seed;
          }
}

}  // namespace

}  // namespace test_dtrmm_avx
