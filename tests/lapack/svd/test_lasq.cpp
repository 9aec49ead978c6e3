// Singular values of a bidiagonal matrix by dqds (xLASQ1 over xLASQ2) and
// the sort (xLASRT).
//
// The double routines take the reference's steps, so DLASQ1 and DLASQ2 are
// compared bitwise with the reference build on random, graded, clustered
// and split bidiagonals (the statistics DLASQ2 leaves behind the values
// included). SLASQ2 never relies on IEEE arithmetic, unlike the reference
// build's, so the single routines are checked for accuracy against the
// double ones instead, in units of sigma*eps. Fixed witnesses, the INFO
// codes with their reports, the sort against the reference, and the
// restore of the non-convergence exit on a crafted array complete it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/dqds/dqds.h"
#include "lapack/svd/gen_reference.h"
#include "lapack/svd/svd.h"
#include "lapack/svd/xerbla_record.h"

namespace test_lasq {

namespace {

using qvn_test::g_report;

enum class kind { random, graded, clustered, zeros, split, wide };

// A bidiagonal (d, e) of order n of the given kind; e has n entries.
void make_bidiagonal(kind k, int n, std::mt19937_64& rng, std::vector<double>& d,
                     std::vector<double>& e) {
  std::uniform_real_distribution<double> u(-1, 1);
  d.assign(n, 0);
  e.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    d[i] = u(rng);
    if (i < n - 1) e[i] = u(rng);
    switch (k) {
      case kind::random: break;
      case kind::graded:  // entries falling by 2^-3 a row
        d[i] = std::ldexp(d[i], -3 * i);
        if (i < n - 1) e[i] = std::ldexp(e[i], -3 * i - 1);
        break;
      case kind::clustered:  // singular values close to 1
        d[i] = 1 + 1e-9 * d[i];
        if (i < n - 1) e[i] = 1e-5 * e[i];
        break;
      case kind::zeros:
        if (i % 4 == 1) d[i] = 0;
        break;
      case kind::split:
        if (i % 5 == 4 && i < n - 1) e[i] = 1e-30 * e[i];
        break;
      case kind::wide:
        d[i] = std::ldexp(d[i], static_cast<int>(rng() % 200) - 100);
        if (i < n - 1) e[i] = std::ldexp(e[i], static_cast<int>(rng() % 200) - 100);
        break;
    }
  }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, 8) == 0; }

TEST(Lasq1, BitwiseAgainstReference) {
  const auto& ref = qvn_test::gen_ref_get<double>();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  std::mt19937_64 rng(21);
  for (kind k : {kind::random, kind::graded, kind::clustered, kind::zeros, kind::split,
                 kind::wide})
    for (int n : {3, 4, 5, 9, 17, 40, 100}) {
      std::vector<double> d, e;
      make_bidiagonal(k, n, rng, d, e);
      std::vector<double> d2 = d, e2 = e, w(4 * n), w2(4 * n);
      const int64_t n64 = n;
      int64_t info = 9;
      qvn::DLASQ1(&n64, d.data(), e.data(), w.data(), &info);
      int rinfo = 9;
      ref.lasq1(&n, d2.data(), e2.data(), w2.data(), &rinfo);
      ASSERT_EQ(info, rinfo) << "kind " << static_cast<int>(k) << " n " << n;
      EXPECT_EQ(info, 0);
      for (int i = 0; i < n; ++i)
        EXPECT_TRUE(same_bits(d[i], d2[i]))
            << "kind " << static_cast<int>(k) << " n " << n << " i " << i << ": " << d[i]
            << " vs " << d2[i];
    }
}

// DLASQ2 on its own, statistics included, from qd arrays with and without
// a reversal at the start.
TEST(Lasq2, BitwiseAgainstReference) {
  const auto& ref = qvn_test::gen_ref_get<double>();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> u(0, 1);
  for (int n : {1, 2, 3, 6, 25, 60})
    for (int rev = 0; rev < 2; ++rev) {
      std::vector<double> z(4 * n + 5, 0.0);  // slots up to 2N+5 are compared
      for (int k = 0; k < 2 * n - 1; ++k) z[k] = u(rng);
      if (rev) z[2 * n - 2] = 50;  // last q far above the first
      std::vector<double> z2 = z;
      const int64_t n64 = n;
      int64_t info = 9;
      qvn::DLASQ2(&n64, z.data(), &info);
      int rinfo = 9;
      ref.lasq2(&n, z2.data(), &rinfo);
      ASSERT_EQ(info, rinfo);
      for (int k = 0; k < 2 * n + 5; ++k)
        EXPECT_TRUE(same_bits(z[k], z2[k])) << "n " << n << " k " << k << ": " << z[k] << " vs "
                                            << z2[k];
    }
}

// Single precision against double on the same matrices (rounded to single
// first), in units of sigma*eps: within a few n*eps, or no worse than the
// reference build's single routine where its split test (e below 100*eps
// of its neighbours counts as zero) already costs more.
TEST(Lasq1, SingleAccuracy) {
  const auto& ref = qvn_test::gen_ref_get<float>();
  if (!ref.ok) std::printf("reference comparison skipped: %s\n", ref.why.c_str());
  std::mt19937_64 rng(4);
  const double eps = std::numeric_limits<float>::epsilon();
  for (kind k : {kind::random, kind::graded, kind::clustered, kind::zeros, kind::split})
    for (int n : {3, 7, 30}) {
      std::vector<double> d, e;
      make_bidiagonal(k, n, rng, d, e);
      std::vector<float> fd(d.begin(), d.end()), fe(e.begin(), e.end()), fw(4 * n);
      for (int i = 0; i < n; ++i) {
        d[i] = fd[i];
        e[i] = fe[i];
      }
      std::vector<float> rd = fd, re = fe, rw(4 * n);
      std::vector<double> w(4 * n);
      const int64_t n64 = n;
      int64_t info = 9, finfo = 9;
      qvn::DLASQ1(&n64, d.data(), e.data(), w.data(), &info);
      qvn::SLASQ1(&n64, fd.data(), fe.data(), fw.data(), &finfo);
      ASSERT_EQ(info, 0);
      ASSERT_EQ(finfo, 0);
      int rinfo = 0;
      const int n32 = n;
      if (ref.ok) ref.lasq1(&n32, rd.data(), re.data(), rw.data(), &rinfo);
      for (int i = 0; i < n; ++i) {
        double tol = 4.0 * n * eps * d[i];
        if (ref.ok && rinfo == 0) tol = std::max(tol, 1.5 * std::fabs(rd[i] - d[i]));
        EXPECT_LE(std::fabs(fd[i] - d[i]), tol + 1e-37)
            << "kind " << static_cast<int>(k) << " n " << n << " i " << i;
        if (i) {
          EXPECT_GE(fd[i - 1], fd[i]);
        }
      }
    }
}

template <class T>
void lasq1(int64_t n, T* d, T* e, T* w, int64_t* info);
template <>
void lasq1<double>(int64_t n, double* d, double* e, double* w, int64_t* info) {
  qvn::DLASQ1(&n, d, e, w, info);
}
template <>
void lasq1<float>(int64_t n, float* d, float* e, float* w, int64_t* info) {
  qvn::SLASQ1(&n, d, e, w, info);
}

template <class T>
class Lasq1Witness : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Lasq1Witness, precisions);

TYPED_TEST(Lasq1Witness, FixedCases) {
  using T = TypeParam;
  const T eps = std::numeric_limits<T>::epsilon();
  T w[32];
  int64_t info = 9;
  T d1[1] = {T(-3)}, e1[1] = {T(0)};
  lasq1<T>(1, d1, e1, w, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(d1[0], T(3));
  // Order 2: the 2x2 singular values, larger first ([2 1; 0 -2]: sqrt(4.25) +- 0.5).
  T d2[2] = {T(2), T(-2)}, e2[2] = {T(1), T(0)};
  lasq1<T>(2, d2, e2, w, &info);
  EXPECT_NEAR(d2[0], std::sqrt(T(4.25)) + T(0.5), 4 * eps * 3);
  EXPECT_NEAR(d2[1], std::sqrt(T(4.25)) - T(0.5), 4 * eps * 3);
  // A zero off-diagonal: |D| sorted, no iteration.
  T d3[4] = {T(1), T(-5), T(0), T(2)}, e3[4] = {T(0), T(0), T(0), T(0)};
  lasq1<T>(4, d3, e3, w, &info);
  EXPECT_EQ(d3[0], T(5));
  EXPECT_EQ(d3[1], T(2));
  EXPECT_EQ(d3[2], T(1));
  EXPECT_EQ(d3[3], T(0));
  // Ones on both diagonals: 2cos(k*pi/7), k = 1, 2, 3, to full relative accuracy.
  T d4[3] = {T(1), T(1), T(1)}, e4[3] = {T(1), T(1), T(0)};
  lasq1<T>(3, d4, e4, w, &info);
  EXPECT_EQ(info, 0);
  const long double pi = 3.14159265358979323846264338327950288L;
  for (int k = 1; k <= 3; ++k) {
    const long double want = 2 * std::cos(k * pi / 7);
    EXPECT_LE(std::fabs(d4[k - 1] - want), 4 * eps * want) << k;
  }
  // N = 0 does nothing; N < 0 is reported as argument 1.
  lasq1<T>(0, d1, e1, w, &info);
  EXPECT_EQ(info, 0);
  qvn_test::xerbla_record_reset();
  lasq1<T>(-1, d1, e1, w, &info);
  EXPECT_EQ(info, -1);
  EXPECT_EQ(g_report.count, 1);
  EXPECT_EQ(g_report.pos, 1);
  EXPECT_EQ(g_report.name, sizeof(T) == 8 ? "DLASQ1" : "SLASQ1");
}

template <class T>
void lasq2(int64_t n, T* z, int64_t* info);
template <>
void lasq2<double>(int64_t n, double* z, int64_t* info) {
  qvn::DLASQ2(&n, z, info);
}
template <>
void lasq2<float>(int64_t n, float* z, int64_t* info) {
  qvn::SLASQ2(&n, z, info);
}

// INFO codes: which entries are examined, in which order, and the status
// given to the report.
TYPED_TEST(Lasq1Witness, Lasq2Checks) {
  using T = TypeParam;
  struct row {
    int64_t n;
    std::vector<T> z;
    int64_t info;
    int32_t pos;  // 0: no report
  };
  const row rows[] = {
      {-1, {T(0)}, -1, 1},
      {1, {T(-1), T(0), T(0), T(0)}, -201, 2},
      {2, {T(-1), T(1), T(1), T(0), T(0), T(0), T(0), T(0)}, 0, 0},  // Z(1) not examined
      {2, {T(1), T(1), T(-1), T(0), T(0), T(0), T(0), T(0)}, -2, 2},
      {2, {T(1), T(-1), T(1), T(0), T(0), T(0), T(0), T(0)}, -2, 2},
      {3, {T(1), T(1), T(1), T(-1), T(-1), T(0), T(0), T(0), T(0), T(0), T(0), T(0)}, -204, 2},
      {3, {T(1), T(1), T(1), T(1), T(-1), T(0), T(0), T(0), T(0), T(0), T(0), T(0)}, -205, 2},
      {3, {T(-1), T(-1), T(1), T(1), T(1), T(0), T(0), T(0), T(0), T(0), T(0), T(0)}, -201, 2},
  };
  for (const row& r : rows) {
    std::vector<T> z = r.z;
    qvn_test::xerbla_record_reset();
    int64_t info = 9;
    lasq2<T>(r.n, z.data(), &info);
    EXPECT_EQ(info, r.info) << "n " << r.n;
    EXPECT_EQ(g_report.count, r.pos ? 1 : 0);
    if (r.pos) {
      EXPECT_EQ(g_report.pos, r.pos);
      EXPECT_EQ(g_report.name, sizeof(T) == 8 ? "DLASQ2" : "SLASQ2");
    }
  }
  // All zeros: the diagonal branch, eigenvalues 0 and Z(2N-1) = 0.
  std::vector<T> z(20, T(0));
  int64_t info = 9;
  lasq2<T>(5, z.data(), &info);
  EXPECT_EQ(info, 0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(z[k], T(0));
}

// The exit for a block that did not converge gives every block its shift
// back (here the unfinished rows 4..6 with sigma 0.5, and rows 1..3 with the
// 0.25 recorded in their split marker) so that each represents T + sigma*I
// again: the diagonal q(k) + e(k-1) grows by sigma, the products q(k)*e(k)
// stay. A walk that started at the marker itself would never end.
TEST(Lasq2Restore, BlocksGetTheirShiftsBack) {
  const int n = 6;
  const double q[] = {3, 2.5, 2, 1.5, 1.25, 1}, e[] = {0.5, 0.25, 0, 0.125, 0.0625, 0};
  std::vector<double> z(4 * n, 0.0);
  for (int k = 1; k <= n; ++k) {
    z[4 * k - 4] = q[k - 1];
    z[4 * k - 2] = e[k - 1];
  }
  z[4 * 3 - 2] = -0.25;  // rows 1..3 split off with shift 0.25
  qvn::dlasq2_restore(n, 4, 6, 0.5, z.data());
  const double sig[] = {0.25, 0.25, 0.25, 0.5, 0.5, 0.5};
  for (int k = 1; k <= n; ++k) {
    const int top = k == 1 || k == 4;
    const double diag_old = q[k - 1] + (top ? 0 : e[k - 2]);
    const double diag_new = z[2 * k - 2] + (top ? 0 : z[2 * k - 3]);
    EXPECT_NEAR(diag_new, diag_old + sig[k - 1], 1e-15) << k;
    if (k < n && k != 3) {
      EXPECT_NEAR(z[2 * k - 2] * z[2 * k - 1], q[k - 1] * e[k - 1], 1e-15);
    }
  }
  EXPECT_EQ(z[2 * 3 - 1], -0.25);  // the marker row keeps its e slot (k < N0)
  EXPECT_EQ(z[2 * 6 - 1], 0.0);
}

// The sort against the reference on data with repeats, at the sizes around
// the insertion-sort cutoff (21 elements insertion-sorted, 22 partitioned)
// and beyond; plus the checks.
TEST(Lasrt, AgainstReferenceAndChecks) {
  const auto& ref = qvn_test::gen_ref_get<double>();
  std::mt19937_64 rng(2);
  for (const char* id : {"D", "I", "d", "i"})
    for (int n : {2, 3, 21, 22, 23, 64, 1000}) {
      std::vector<double> d(n);
      for (double& x : d) x = static_cast<double>(rng() % 50) - 20;
      std::vector<double> want = d;
      if (id[0] == 'D' || id[0] == 'd')
        std::sort(want.begin(), want.end(), [](double a, double b) { return a > b; });
      else
        std::sort(want.begin(), want.end());
      std::vector<double> r = d;
      const int64_t n64 = n;
      int64_t info = 9;
      qvn::DLASRT(id, &n64, d.data(), &info);
      EXPECT_EQ(info, 0);
      EXPECT_EQ(d, want) << id << " n " << n;
      if (ref.ok) {
        int rinfo;
        ref.lasrt(id, &n, r.data(), &rinfo, 1);
        EXPECT_EQ(d, r);
      }
      std::vector<float> f(want.rbegin(), want.rend());
      qvn::SLASRT(id, &n64, f.data(), &info);
      for (int i = 0; i < n; ++i) EXPECT_EQ(f[i], static_cast<float>(want[i]));
    }
  double v[3] = {3, 1, 2};
  const int64_t three = 3, minus = -1;
  int64_t info;
  qvn_test::xerbla_record_reset();
  qvn::DLASRT("X", &three, v, &info);
  EXPECT_EQ(info, -1);
  EXPECT_EQ(g_report.pos, 1);
  qvn::DLASRT("D", &minus, v, &info);
  EXPECT_EQ(info, -2);
  EXPECT_EQ(g_report.pos, 2);
  EXPECT_EQ(g_report.count, 2);
  EXPECT_EQ(g_report.name, "DLASRT");
  EXPECT_EQ(v[0], 3);
  qvn::DLASRT("D", &three, v, &info);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 1);
}

}  // namespace

}  // namespace test_lasq
