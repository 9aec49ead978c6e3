// Panels of the dense-to-band reduction and the band storage moves: the
// V- and Y-blocks must describe the block reflector that factored the
// panel (fused and unfused forms alike), and the moves must copy exactly
// the band and zero exactly what lies outside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "lapack/svd/band.h"
#include "lapack/svd/band_ref.h"

namespace test_band_panels {

namespace {

using band_test::mat;

template <class T>
struct panel_api;
template <>
struct panel_api<double> {
  static constexpr auto panel = qvn::dgesvd_band_panel;
  static constexpr double tol = 1e-13;
};
template <>
struct panel_api<float> {
  static constexpr auto panel = qvn::sgesvd_band_panel;
  static constexpr double tol = 2e-5;
};

struct pcase {
  int64_t nr, k;
  bool buffered;
};

// "L": H^T = I - V*Y^T must be orthogonal and map the panel to its R (the
// upper triangle left in A); V unit lower with zeros above.
template <class T>
void check_column_panel(const pcase& pc, std::mt19937_64& g) {
  const int64_t nr = pc.nr, k = pc.k;
  std::uniform_real_distribution<double> u(-1, 1);
  mat<T> a(nr, k, nr + 2);
  for (T& x : a.a) x = T(u(g));
  const mat<T> a0 = a;
  mat<T> v(nr, k, nr + 1), y(nr, k, nr + 3);
  for (T& x : v.a) x = T(NAN);
  for (T& x : y.a) x = T(NAN);
  std::vector<T> tau(k, T(-5)), buf(size_t(k * (1 + k) + nr));
  const int64_t bs = pc.buffered ? int64_t(buf.size()) : 0;
  panel_api<T>::panel("L", &nr, &k, a.p(), &a.ld, tau.data(), v.p(), &v.ld, y.p(), &y.ld,
                      pc.buffered ? buf.data() : nullptr, &bs, 1);
  const auto tag = ::testing::Message() << "L " << nr << "x" << k << (pc.buffered ? " buffered" : "");
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < std::min(j, nr); ++i) EXPECT_EQ(v(i, j), T(0)) << tag;
  for (int64_t j = 0; j < std::min(k, nr - 1); ++j) {
    EXPECT_EQ(v(j, j), T(1)) << tag;
    for (int64_t i = j + 1; i < nr; ++i) EXPECT_EQ(v(i, j), a(i, j)) << tag;
  }
  if (k >= nr) {  // the last column gets no reflector
    for (int64_t i = 0; i < nr; ++i) EXPECT_EQ(v(i, nr - 1) + y(i, nr - 1), T(0)) << tag;
    EXPECT_EQ(tau[nr - 1], T(-5)) << tag;
  }
  // H^T = I - V*Y^T.
  mat<T> h(nr, nr);
  for (int64_t i = 0; i < nr; ++i)
    for (int64_t j = 0; j < nr; ++j) {
      long double s = i == j ? 1 : 0;
      for (int64_t l = 0; l < k; ++l) s -= (long double)v(i, l) * y(j, l);
      h(i, j) = T(s);
    }
  EXPECT_LT(band_test::orth_error(h), panel_api<T>::tol) << tag;
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < nr; ++i) {
      long double s = 0;
      for (int64_t l = 0; l < nr; ++l) s += (long double)h(i, l) * a0(l, j);
      const double want = i <= j ? double(a(i, j)) : 0.0;
      EXPECT_NEAR(double(s), want, panel_api<T>::tol) << tag << " (" << i << "," << j << ")";
    }
}

// Rows: A0*(I - V^T*Y) must be the L left in A with zeros right of it; V
// unit upper with zeros below.
template <class T>
void check_row_panel(const pcase& pc, std::mt19937_64& g) {
  const int64_t nr = pc.nr, k = pc.k;
  std::uniform_real_distribution<double> u(-1, 1);
  mat<T> a(k, nr, k + 1);
  for (T& x : a.a) x = T(u(g));
  const mat<T> a0 = a;
  mat<T> v(k, nr, k + 2), y(k, nr, k);
  for (T& x : v.a) x = T(NAN);
  for (T& x : y.a) x = T(NAN);
  std::vector<T> tau(k), buf(size_t(k * (1 + k) + nr));
  const int64_t bs = pc.buffered ? int64_t(buf.size()) : 0;
  panel_api<T>::panel("U", &nr, &k, a.p(), &a.ld, tau.data(), v.p(), &v.ld, y.p(), &y.ld,
                      pc.buffered ? buf.data() : nullptr, &bs, 1);
  const auto tag = ::testing::Message() << "U " << k << "x" << nr << (pc.buffered ? " buffered" : "");
  for (int64_t i = 0; i < k; ++i) {
    EXPECT_EQ(v(i, i), T(1)) << tag;
    for (int64_t r = i + 1; r < k; ++r) EXPECT_EQ(v(r, i), T(0)) << tag;
    for (int64_t j = i + 1; j < nr; ++j) EXPECT_EQ(v(i, j), a(i, j)) << tag;
  }
  mat<T> h(nr, nr);  // I - V^T*Y
  for (int64_t i = 0; i < nr; ++i)
    for (int64_t j = 0; j < nr; ++j) {
      long double s = i == j ? 1 : 0;
      for (int64_t l = 0; l < k; ++l) s -= (long double)v(l, i) * y(l, j);
      h(i, j) = T(s);
    }
  EXPECT_LT(band_test::orth_error(h), panel_api<T>::tol) << tag;
  for (int64_t i = 0; i < k; ++i)
    for (int64_t j = 0; j < nr; ++j) {
      long double s = 0;
      for (int64_t l = 0; l < nr; ++l) s += (long double)a0(i, l) * h(l, j);
      const double want = j <= i ? double(a(i, j)) : 0.0;
      EXPECT_NEAR(double(s), want, panel_api<T>::tol) << tag << " (" << i << "," << j << ")";
    }
}

// Long panels take the fused forms when buffered; K + 1 = NR ("L") and
// K = NR (both) take the unfused ones even with a buffer; K = 1 is the
// single reflector.
const pcase k_column_cases[] = {{12, 4, true}, {12, 4, false}, {5, 4, true},
                                {4, 4, true},  {4, 4, false},  {7, 1, true}};
const pcase k_row_cases[] = {{11, 3, true}, {11, 3, false}, {4, 4, true}, {6, 1, false}};

TEST(BandPanel, ColumnPanelsDescribeTheirReflector) {
  std::mt19937_64 g(1);
  for (const pcase& pc : k_column_cases) check_column_panel<double>(pc, g);
  check_column_panel<float>({9, 3, true}, g);
  check_column_panel<float>({9, 3, false}, g);
}

TEST(BandPanel, RowPanelsDescribeTheirReflector) {
  std::mt19937_64 g(2);
  for (const pcase& pc : k_row_cases) check_row_panel<double>(pc, g);
  check_row_panel<float>({10, 3, true}, g);
  check_row_panel<float>({10, 3, false}, g);
}

TEST(BandPanel, EmptyPanelTouchesNothing) {
  const int64_t zero = 0, four = 4, bs = 0;
  double a = 3, tau = 4, v = 5, y = 6;
  qvn::dgesvd_band_panel("L", &zero, &four, &a, &four, &tau, &v, &four, &y, &four, nullptr, &bs);
  qvn::dgesvd_band_panel("U", &four, &zero, &a, &four, &tau, &v, &four, &y, &four, nullptr, &bs);
  EXPECT_TRUE(a == 3 && tau == 4 && v == 5 && y == 6);
}

// Band storage moves. FLAG 0 copies exactly the band (KD both ways) and
// zeroes the positions left of the matrix; positions below it stay as they
// were. FLAG 1 gives the transposed band, min(M + KD, N) by M, exactly zero
// (even over NaN) outside the band, columns right of M untouched.
TEST(BandTrapezoidMove, ToBandStorageAndTransposedBack) {
  struct mcase {
    int64_t m, n, kd;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const mcase& c : {mcase{9, 6, 2}, mcase{7, 7, 3}, mcase{5, 9, 2}, mcase{4, 12, 3},
                         mcase{6, 6, 0}, mcase{8, 5, 0}}) {
    const int64_t m = c.m, n = c.n, kd = c.kd, ldab = 2 * kd + 1, lda = m + 1, zero = 0;
    mat<double> a(m, n, lda);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) a(i, j) = 100.0 * (i + 1) + (j + 1);
    const mat<double> a0 = a;
    std::vector<double> ab(size_t(ldab * n), -1.0);
    qvn::dgesvd_band_trapezoid_move(&zero, &m, &n, &kd, a.p(), &lda, ab.data(), &ldab);
    const auto tag = ::testing::Message() << m << "x" << n << " kd " << kd;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t r = 0; r < ldab; ++r) {
        const int64_t i = r + j - kd;  // the matrix row of AB(r, j)
        const double got = ab[size_t(r + j * ldab)];
        if (i < 0)
          EXPECT_EQ(got, 0.0) << tag << " left of the matrix " << r << "," << j;
        else if (i < m)
          EXPECT_EQ(got, a0(i, j)) << tag << " (" << i << "," << j << ")";
        else
          EXPECT_EQ(got, -1.0) << tag << " below the matrix " << r << "," << j;
      }
    if (m >= n) continue;
    const int64_t r = std::min(m + kd, n), one = 1;
    for (double& x : a.a) x = nan;
    for (int64_t j = m; j < n; ++j) a.a[size_t(j * lda)] = 7;  // beyond column M of the new array
    qvn::dgesvd_band_trapezoid_move(&one, &m, &n, &kd, a.p(), &r, ab.data(), &ldab);
    for (int64_t col = 0; col < m; ++col)
      for (int64_t row = 0; row < r; ++row) {
        const double got = a.a[size_t(row + col * r)];
        if (row - col <= kd && col - row <= kd)
          EXPECT_EQ(got, a0(col, row)) << tag << " transposed (" << row << "," << col << ")";
        else
          EXPECT_EQ(got, 0.0) << tag << " outside (" << row << "," << col << ")";
      }
  }
}

}  // namespace

}  // namespace test_band_panels
