// Reflector generation and application, and the unblocked QR: the
// generators' special values, the fused generator against the careful one,
// the screening test, the length routines, one-reflector application from
// both sides against a long-double reference (trimming included), and the
// unblocked factorisation's residuals and argument errors.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "qr_check.h"
#include "support/child.h"

namespace test_qr_reflectors {

namespace {

using qr_test::check_qr;
using qr_test::random_matrix;

template <class T>
void larfg(const int64_t* n, T* alpha, T* x, const int64_t* incx, T* tau) {
  if constexpr (sizeof(T) == 8)
    qvn::DLARFG(n, alpha, x, incx, tau);
  else
    qvn::SLARFG(n, alpha, x, incx, tau);
}

// H*(alpha, x) = (beta, 0) with H = I - tau*v*v^T, checked in long double.
template <class T>
void expect_reflects(const std::vector<T>& in, T beta, T tau, const std::vector<T>& v,
                     long double tol) {
  const size_t n = in.size();
  long double dot = in[0];
  for (size_t i = 1; i < n; ++i) dot += static_cast<long double>(v[i - 1]) * in[i];
  long double scale = 0;
  for (T e : in) scale = std::max(scale, std::fabs(static_cast<long double>(e)));
  for (size_t i = 0; i < n; ++i) {
    const long double vi = i == 0 ? 1.0L : static_cast<long double>(v[i - 1]);
    const long double want = i == 0 ? static_cast<long double>(beta) : 0.0L;
    EXPECT_NEAR(static_cast<double>((in[i] - tau * vi * dot - want) / scale), 0.0,
                static_cast<double>(tol))
        << "row " << i;
  }
}

TEST(QrReflectors, GeneratorSpecialValues) {
  const int64_t one = 1;
  // N = 1 and a zero tail: tau = 0, alpha and x as they came.
  {
    int64_t n = 1;
    double alpha = -3, tau = 7, x[2] = {5, 6};
    qvn::DLARFG(&n, &alpha, x, &one, &tau);
    EXPECT_EQ(tau, 0.0);
    EXPECT_EQ(alpha, -3.0);
    n = 3;
    x[0] = x[1] = 0;
    tau = 7;
    qvn::DLARFG(&n, &alpha, x, &one, &tau);
    EXPECT_EQ(tau, 0.0);
    EXPECT_EQ(alpha, -3.0);
  }
  // Below safmin: (0, 3e-300, 4e-300) -> tau = 1, v = (1, .6, .8), beta = -5e-300.
  {
    const int64_t n = 3;
    double alpha = 0, tau = 0, x[2] = {3e-300, 4e-300};
    qvn::DLARFG(&n, &alpha, x, &one, &tau);
    EXPECT_EQ(tau, 1.0);
    EXPECT_NEAR(x[0], 0.6, 4e-16);
    EXPECT_NEAR(x[1], 0.8, 4e-16);
    EXPECT_NEAR(alpha / -5e-300, 1.0, 4e-16);
  }
  // Single precision: every element about 1e-35, several rescaling passes.
  {
    const int64_t n = 4;
    const std::vector<float> in = {1e-35f, -2e-35f, 2e-35f, 4e-35f};
    float alpha = in[0], tau = 0;
    std::vector<float> x(in.begin() + 1, in.end());
    qvn::SLARFG(&n, &alpha, x.data(), &one, &tau);
    EXPECT_NEAR(alpha / -5e-35f, 1.0f, 1e-6f);
    expect_reflects(in, alpha, tau, x, 1e-6L);
  }
  // Ordinary columns with a stride, both precisions.
  for (int64_t inc : {1, 3}) {
    const std::vector<double> in = {0.5, -1.25, 2.0, 0.75, -3.5};
    const int64_t n = 5;
    double alpha = in[0], tau = 0;
    std::vector<double> xs(static_cast<size_t>(4 * inc), 99.0);
    for (int i = 0; i < 4; ++i) xs[static_cast<size_t>(i * inc)] = in[static_cast<size_t>(i + 1)];
    qvn::DLARFG(&n, &alpha, xs.data(), &inc, &tau);
    std::vector<double> v(4);
    for (int i = 0; i < 4; ++i) v[static_cast<size_t>(i)] = xs[static_cast<size_t>(i * inc)];
    EXPECT_GE(tau, 1.0);
    EXPECT_LE(tau, 2.0);
    expect_reflects(in, alpha, tau, v, 1e-15L);
    if (inc == 3) {
      EXPECT_EQ(xs[1], 99.0);
    }
  }
}

TEST(QrReflectors, FusedGeneratorMatchesCarefulPath) {
  const int64_t one = 1, fast = 0, careful = 1;
  const int64_t n = 4;
  for (double a0 : {2.0, -2.0, -0.0}) {
    const double x0[3] = {0.5, -1.5, 3.0};
    double norm2 = 0;
    for (double e : x0) norm2 += e * e;
    double alpha = a0, tau = 0, x[3] = {x0[0], x0[1], x0[2]};
    qvn::dlarfg_from_norm2(&n, &alpha, x, &one, &norm2, &tau, &fast);
    EXPECT_EQ(x[0], x0[0]);  // x untouched on the fast path
    double ca = a0, ct = 0, cx[3] = {x0[0], x0[1], x0[2]}, cn = 123;
    qvn::dlarfg_from_norm2(&n, &ca, cx, &one, &cn, &ct, &careful);
    EXPECT_EQ(cn, 1.0);
    EXPECT_NEAR(alpha, ca, 1e-14);
    EXPECT_NEAR(tau, ct, 1e-15);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i] * norm2, cx[i], 1e-15);
    if (a0 == 0) {
      EXPECT_EQ(tau, 1.0);  // -0 takes the sign +1
      EXPECT_LT(alpha, 0.0);
    }
  }
  float alpha = 3, tau = 0, x[1] = {4}, norm2 = 16;
  const int64_t n2 = 2;
  qvn::slarfg_from_norm2(&n2, &alpha, x, &one, &norm2, &tau, &fast);
  EXPECT_EQ(alpha, -5.0f);
  EXPECT_FLOAT_EQ(tau, 1.6f);
  EXPECT_FLOAT_EQ(norm2, 0.125f);
}

// The fused generator's and the panel coefficients' arithmetic, bitwise
// against a scalar program written from their formulas, on values whose
// roundings change with the order of the operations.
TEST(QrReflectors, FusedFormulasBitwise) {
  const int64_t one = 1, fast = 0;
  for (double a0 : {0.7316290125, -1.918273645, 3.0e-5}) {
    const double x0 = 1.2345678901234567, norm2_in = 0.1 + 0.2 + 1.0 / 3.0;
    // Reference: h = DLAPY2(sqrt(norm2), alpha) as w*sqrt(1 + (z/w)^2).
    const double xn = std::sqrt(norm2_in);
    const double xa = std::fabs(xn), ya = std::fabs(a0);
    const double w = xa > ya ? xa : ya, z = xa < ya ? xa : ya;
    const double h = w * std::sqrt(1.0 + (z / w) * (z / w));
    const double d = (a0 < 0 ? -1.0 : 1.0) * h;
    const double want_tau = (a0 + d) / d, want_scale = 1.0 / (a0 + d), want_beta = -d;
    double alpha = a0, tau = 0, norm2 = norm2_in, x = x0;
    qvn::dlarfg_from_norm2(&one, &alpha, &x, &one, &norm2, &tau, &fast);
    EXPECT_EQ(std::memcmp(&tau, &want_tau, 8), 0) << a0;
    EXPECT_EQ(std::memcmp(&norm2, &want_scale, 8), 0) << a0;
    EXPECT_EQ(std::memcmp(&alpha, &want_beta, 8), 0) << a0;
  }
  // W(j) := (W(j)*SCALE + R(j)) * (-TAU): two roundings per pass, in that order.
  const int64_t n = 4, ldr = 3;
  const double scale = 1.0 / 3.0, tau = 1.1;
  double w[4] = {0.1, -2.7, 1e-3, 7.25};
  const double r[12] = {0.3, 0, 0, 1.0 / 7.0, 0, 0, -0.2, 0, 0, 5.5, 0, 0};
  double want[4];
  for (int j = 0; j < 4; ++j) {
    const double p = w[j] * scale + r[3 * j];
    want[j] = p * -tau;
  }
  qvn::dgeqr2_panel_coeffs(&n, w, r, &ldr, &scale, &tau);
  EXPECT_EQ(std::memcmp(w, want, sizeof w), 0);
  float fw[2] = {0.1f, -2.7f};
  const float fr[2] = {0.3f, 1.0f / 7.0f}, fs = 1.0f / 3.0f, ft = 1.1f;
  float fwant[2];
  for (int j = 0; j < 2; ++j) {
    const float p = fw[j] * fs + fr[j];
    fwant[j] = p * -ft;
  }
  const int64_t two = 2;
  qvn::sgeqr2_panel_coeffs(&two, fw, fr, &one, &fs, &ft);
  EXPECT_EQ(std::memcmp(fw, fwant, sizeof fw), 0);
}

TEST(QrReflectors, ScreeningTest) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double safmin = qvn::DLAMCH("S") / qvn::DLAMCH("E");
  struct row {
    std::vector<double> v;
    int64_t flag;
  };
  const row rows[] = {{{1.0, 0.0}, 1}, {{1.0, inf}, 1}, {{-inf, 1.0}, 1}, {{1.0, nan}, 1},
                      {{1.0, 2.0}, 0}, {{-1e-290, 2.0}, 0}, {{}, 0}};
  for (const row& r : rows) {
    const int64_t count = static_cast<int64_t>(r.v.size());
    int64_t flag = 5;
    qvn::dvector_needs_scaling(&count, r.v.data(), &safmin, &flag);
    EXPECT_EQ(flag, r.flag) << count;
    std::vector<float> f(r.v.begin(), r.v.end());
    if (count == 2 && r.v[0] == -1e-290) continue;  // not representable in single
    const float sf = qvn::SLAMCH("S") / qvn::SLAMCH("E");
    flag = 5;
    qvn::svector_needs_scaling(&count, f.data(), &sf, &flag);
    EXPECT_EQ(flag, r.flag) << count;
  }
}

TEST(QrReflectors, LengthRoutines) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    double x, y, want;
  };
  for (const row& r : {row{0, 0, 0}, row{3, -4, 5}, row{1e300, 1e300, 1e300 * std::sqrt(2.0)},
                       row{nan, 0, 0}, row{nan, 2, 2 * std::sqrt(2.0)}}) {
    EXPECT_DOUBLE_EQ(qvn::DLAPY2(&r.x, &r.y), r.want) << r.x << " " << r.y;
  }
  const double one = 1;
  EXPECT_TRUE(std::isnan(qvn::DLAPY2(&one, &nan)));
  const float z = 0, fn = std::numeric_limits<float>::quiet_NaN(), a = 2, b = -3, c = 6;
  EXPECT_EQ(qvn::SLAPY3(&z, &z, &z), 0.0f);
  EXPECT_TRUE(std::isnan(qvn::SLAPY3(&z, &fn, &z)));
  EXPECT_FLOAT_EQ(qvn::SLAPY3(&a, &b, &c), 7.0f);
  const float big = 2e38f;
  EXPECT_FLOAT_EQ(qvn::SLAPY3(&big, &big, &z) / big, std::sqrt(2.0f));
  const float cx[6] = {3, 4, 0, 0, 1e-30f, 0};
  const int64_t three = 3, one_i = 1, zero = 0, neg = -1, two = 2;
  EXPECT_FLOAT_EQ(qvn::scnrm2_generic(&three, cx, &one_i), 5.0f);
  EXPECT_FLOAT_EQ(qvn::scnrm2_generic(&two, cx, &two), 5.0f);
  EXPECT_EQ(qvn::scnrm2_generic(&three, cx, &zero), 0.0f);
  EXPECT_EQ(qvn::scnrm2_generic(&three, cx, &neg), 0.0f);
}

TEST(QrReflectors, LastNonZeroScans) {
  // 4 by 3, column-major.
  std::vector<double> a(12, 0.0);
  const int64_t m = 4, n = 3, lda = 4;
  EXPECT_EQ(qvn::ILADLC(&m, &n, a.data(), &lda), 0);
  EXPECT_EQ(qvn::ILADLR(&m, &n, a.data(), &lda), 0);
  a[1] = 5;  // A(2, 1)
  EXPECT_EQ(qvn::ILADLC(&m, &n, a.data(), &lda), 1);
  EXPECT_EQ(qvn::ILADLR(&m, &n, a.data(), &lda), 2);
  a[8] = std::numeric_limits<double>::quiet_NaN();  // A(1, 3): the corner test
  EXPECT_EQ(qvn::ILADLC(&m, &n, a.data(), &lda), 3);
  EXPECT_EQ(qvn::ILADLR(&m, &n, a.data(), &lda), 2);
  const int64_t zero = 0;
  EXPECT_EQ(qvn::ILADLC(&m, &zero, a.data(), &lda), 0);
  EXPECT_EQ(qvn::ILADLR(&zero, &n, a.data(), &lda), 0);
}

// C := H*C or C*H in long double, v given in logical order.
template <class T>
std::vector<long double> apply_ref(bool left, int64_t m, int64_t n, const std::vector<T>& v,
                                   T tau, const std::vector<T>& c, int64_t ldc) {
  std::vector<long double> r(c.begin(), c.end());
  if (left) {
    for (int64_t j = 0; j < n; ++j) {
      long double w = 0;
      for (int64_t i = 0; i < m; ++i) w += static_cast<long double>(v[i]) * c[i + j * ldc];
      for (int64_t i = 0; i < m; ++i) r[i + j * ldc] -= tau * v[i] * w;
    }
  } else {
    for (int64_t i = 0; i < m; ++i) {
      long double w = 0;
      for (int64_t j = 0; j < n; ++j) w += static_cast<long double>(v[j]) * c[i + j * ldc];
      for (int64_t j = 0; j < n; ++j) r[i + j * ldc] -= tau * v[j] * w;
    }
  }
  return r;
}

template <class T>
void larf_both_sides() {
  const T eps = std::numeric_limits<T>::epsilon();
  const int64_t m = 7, n = 5, ldc = 9;
  for (bool left : {true, false})
    for (int64_t inc : {1, 2, -2}) {
      const int64_t len = left ? m : n;
      std::vector<T> v(static_cast<size_t>(len));
      for (int64_t i = 0; i < len; ++i) v[i] = static_cast<T>(0.25 * (i % 3) - 0.3 + 0.1 * i);
      v[len - 1] = 0;  // a zero tail to trim
      const int64_t ainc = inc < 0 ? -inc : inc;
      std::vector<T> vs(static_cast<size_t>(len * ainc), T(77));
      for (int64_t k = 0; k < len; ++k)
        vs[static_cast<size_t>(inc > 0 ? k * inc : (len - 1 - k) * ainc)] = v[k];
      std::vector<T> c = random_matrix<T>(m, n, ldc, 5);
      const T tau = static_cast<T>(1.3);
      const auto want = apply_ref<T>(left, m, n, v, tau, c, ldc);
      std::vector<T> work(8, T(-5));
      qr_test::larf<T>(left ? "l" : "R", &m, &n, vs.data(), &inc, &tau, c.data(), &ldc,
                       work.data());
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i)
          EXPECT_NEAR(c[i + j * ldc], static_cast<double>(want[i + j * ldc]), 8 * eps)
              << left << " inc " << inc;
      EXPECT_EQ(c[m], T(0)) << "padding row";  // the row beyond M stays as it was
    }
}

TEST(QrReflectors, LarfBothSides) {
  larf_both_sides<double>();
  larf_both_sides<float>();
}

TEST(QrReflectors, LarfTrimsWhatCannotChange) {
  // TAU = 0: nothing written.
  std::vector<double> c = {1, 2, 3, 4, 5, 6}, work = {-1, -1};
  const std::vector<double> c0 = c;
  const int64_t m = 3, n = 2, one = 1;
  const double v[3] = {1, 0, 0}, zero = 0, tau = 2;
  qvn::DLARF("L", &m, &n, v, &one, &zero, c.data(), &m, work.data());
  EXPECT_EQ(c, c0);
  EXPECT_EQ(work[0], -1.0);
  // v = (1, 0, 0) from the left: only row 1 changes (to -1 times itself), and
  // with the last column zero in that row only WORK(1) is written.
  c = {1, 2, 3, 0, 5, 6};
  qvn::DLARF("L", &m, &n, v, &one, &tau, c.data(), &m, work.data());
  EXPECT_EQ(c, (std::vector<double>{-1, 2, 3, 0, 5, 6}));
  EXPECT_EQ(work[0], 1.0);
  EXPECT_EQ(work[1], -1.0);
}

TEST(QrReflectors, ImplicitUnitMatchesStoredUnit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int64_t m = 6, n = 4, ld = 6, iu = 1, one = 1;
  for (const char* side : {"L", "R"}) {
    const bool left = side[0] == 'L';
    const int64_t len = left ? m : n;
    // v stored as a row of a factored matrix (stride 3) with NaN at the unit.
    const int64_t inc = 3;
    std::vector<double> vs(static_cast<size_t>(len * inc), 0.0);
    std::vector<double> vl(static_cast<size_t>(len));
    for (int64_t i = 0; i < len; ++i) vs[i * inc] = vl[i] = 0.2 * i - 0.5;
    vs[0] = nan;
    vl[0] = 1;
    const std::vector<double> c0 = random_matrix<double>(m, n, ld, 9);
    std::vector<double> c = c0, cr = c0, w(6), wr(6);
    const double tau = 1.7;
    qvn::dlarf_implicit_unit(side, &m, &n, &iu, vs.data(), &inc, &tau, c.data(), &ld, w.data());
    qvn::DLARF(side, &m, &n, vl.data(), &one, &tau, cr.data(), &ld, wr.data());
    for (size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i], cr[i], 1e-14) << side;
    EXPECT_TRUE(std::isnan(vs[0]));
    // Single precision, same fixture.
    std::vector<float> fc(c0.begin(), c0.end()), fr = fc, fv(vs.begin(), vs.end()),
        fl(vl.begin(), vl.end()), fw(6), fwr(6);
    const float ft = 1.7f;
    qvn::slarf_implicit_unit(side, &m, &n, &iu, fv.data(), &inc, &ft, fc.data(), &ld, fw.data());
    qvn::SLARF(side, &m, &n, fl.data(), &one, &ft, fr.data(), &ld, fwr.data());
    for (size_t i = 0; i < fc.size(); ++i) EXPECT_NEAR(fc[i], fr[i], 1e-5f) << side;
  }
}

TEST(QrReflectors, ComplexImplicitUnit) {
  using cf = std::complex<float>;
  using cl = std::complex<long double>;
  const int64_t m = 5, n = 3, iu = 1, inc = 1;
  const cf tau(1.2f, -0.4f);
  std::vector<cf> v(5);
  for (int i = 0; i < 5; ++i) v[static_cast<size_t>(i)] = cf(0.3f * i - 0.2f, 0.1f * i + 0.05f);
  v[0] = cf(std::numeric_limits<float>::quiet_NaN(), 0.0f);  // never read
  std::vector<cf> c0(15);
  for (int i = 0; i < 15; ++i) c0[static_cast<size_t>(i)] = cf(0.1f * i - 0.7f, 0.5f - 0.05f * i);
  for (bool left : {true, false}) {
    const int64_t mm = left ? m : n, nn = left ? n : m;  // v has mm (left) or nn (right) elements
    std::vector<cf> c = c0, work(5);
    qvn::clarf_implicit_unit(left ? "L" : "R", &mm, &nn, &iu, reinterpret_cast<float*>(v.data()),
                             &inc, reinterpret_cast<const float*>(&tau),
                             reinterpret_cast<float*>(c.data()), &mm,
                             reinterpret_cast<float*>(work.data()));
    auto vv = [&](int64_t i) { return i == 0 ? cl(1) : cl(v[static_cast<size_t>(i)]); };
    const cl t(tau);
    for (int64_t i = 0; i < mm; ++i)
      for (int64_t j = 0; j < nn; ++j) {
        cl want = cl(c0[static_cast<size_t>(i + j * mm)]);
        if (left) {  // C - tau*v*(v^H*C)
          cl w = 0;
          for (int64_t r = 0; r < mm; ++r) w += std::conj(vv(r)) * cl(c0[static_cast<size_t>(r + j * mm)]);
          want -= t * vv(i) * w;
        } else {  // C - tau*(C*v)*v^H
          cl w = 0;
          for (int64_t r = 0; r < nn; ++r) w += cl(c0[static_cast<size_t>(i + r * mm)]) * vv(r);
          want -= t * w * std::conj(vv(j));
        }
        EXPECT_LT(std::abs(cl(c[static_cast<size_t>(i + j * mm)]) - want), 1e-5L) << left;
      }
  }
}

template <class T>
void geqr2_residuals() {
  struct shape {
    int64_t m, n;
  };
  for (shape s : {shape{1, 1}, shape{1, 4}, shape{2, 2}, shape{21, 21}, shape{40, 7},
                  shape{7, 40}, shape{0, 3}, shape{3, 0}}) {
    const int64_t lda = s.m + 2;
    const std::vector<T> a0 = random_matrix<T>(s.m, s.n, lda, 11);
    std::vector<T> a = a0, tau(static_cast<size_t>(std::max<int64_t>(1, std::min(s.m, s.n))), T(9)),
                   work(static_cast<size_t>(std::max<int64_t>(1, s.n)));
    int64_t info = 7;
    if constexpr (sizeof(T) == 8)
      qvn::DGEQR2(&s.m, &s.n, a.data(), &lda, tau.data(), work.data(), &info);
    else
      qvn::SGEQR2(&s.m, &s.n, a.data(), &lda, tau.data(), work.data(), &info);
    EXPECT_EQ(info, 0);
    if (s.m == 0 || s.n == 0) {
      EXPECT_EQ(a, a0);
      continue;
    }
    if (s.m == 1) {
      EXPECT_EQ(tau[0], T(0));
      EXPECT_EQ(a, a0);
    }
    const auto q = check_qr<T>(s.m, s.n, a0.data(), a.data(), lda, tau.data());
    EXPECT_LT(q.resid, 2.0) << s.m << "x" << s.n;
    EXPECT_LT(q.orth, 2.0) << s.m << "x" << s.n;
    for (int64_t j = 0; j < s.n; ++j)  // padding rows untouched
      for (int64_t i = s.m; i < lda; ++i) EXPECT_EQ(a[i + j * lda], T(0));
  }
}

TEST(QrUnblocked, Residuals) {
  geqr2_residuals<double>();
  geqr2_residuals<float>();
}

TEST(QrUnblocked, ArgumentErrors) {
  struct bad {
    int64_t m, n, lda, pos;
  };
  for (const bad& b : {bad{-1, 2, 1, 1}, bad{2, -1, 2, 2}, bad{5, 2, 4, 4}, bad{0, 2, 0, 4}}) {
    for (const char* name : {"DGEQR2", "SGEQR2"}) {
      const auto run = qvn_test::run_in_child([&] {
        qvn::xerbla_install_default(qvn::xerbla_default_call);
        double d[10];
        float f[10];
        for (int k = 0; k < 10; ++k) d[k] = f[k] = 2.0f;
        int64_t info = 0;
        if (name[0] == 'D')
          qvn::DGEQR2(&b.m, &b.n, d, &b.lda, d, d, &info);
        else
          qvn::SGEQR2(&b.m, &b.n, f, &b.lda, f, f, &info);
        bool same = true;
        for (int k = 0; k < 10; ++k) same = same && d[k] == 2.0 && f[k] == 2.0f;
        std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
      });
      char want[160];
      std::snprintf(want, sizeof want,
                    "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to %s.\n"
                    "info=%lld same=1",
                    static_cast<long long>(b.pos), name, static_cast<long long>(-b.pos));
      EXPECT_EQ(run.out, want);
    }
  }
}

}  // namespace

}  // namespace test_qr_reflectors
