// Every CGERC, CGERU, ZGERC and ZGERU member against its reference program,
// bit for bit: the column multiplier's rounding, the own loops' element form,
// and on contiguous x the complex AXPY kernel of the target (whose form the
// single-complex reference spells out; the double-complex kernel path is
// checked against the kernel member itself, fed the reference multiplier).
// Special values, guard pages.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas1/level1_b.h"
#include "blas2/ger/ger.h"
#include "blas2/ger/ger_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_complex {

namespace {

using ger_ref::form;
using ger_ref::mult;
using qvn_test::target;

template <class T>
using kern_fn = void(const int64_t*, const T*, const T*, const int64_t*, T*, const int64_t*);

template <class T>
struct member {
  const char* name;
  target tg;
  void (*fn)(QVN_GER_PARAMS(T));
  bool conj;
  mult mf;
  form own;
  bool has_kernel;
  form kform;          // single complex: the kernel's element form
  kern_fn<T>* kernel;  // double complex: the kernel member itself
};

const form none = form::plain;

#define C_ROW(set, t, conj, mf, own, hk, kf) \
  { #set "_" #t, target::t, &qvn::t::set##_##t, conj, mult::mf, form::own, hk, form::kf, nullptr }
const member<float> cmembers[] = {
    C_ROW(cgerc, def, true, plain, plain, false, plain),
    C_ROW(cgerc, cbwr, true, plain, plain, false, plain),
    C_ROW(cgerc, mc, true, plain, plain, true, two_step_mc),
    C_ROW(cgerc, mc3, true, plain, plain, true, two_step_mc3),
    C_ROW(cgerc, avx, true, plain, plain, true, plain),
    C_ROW(cgerc, avx2, true, fused, tsplit, true, chained),
    C_ROW(cgerc, avx512_tkr, true, fused, xsplit, true, chained),
    C_ROW(cgerc, avx512, true, fused, xsplit, true, chained),
    C_ROW(cgeru, def, false, plain, plain, false, plain),
    C_ROW(cgeru, cbwr, false, plain, plain, false, plain),
    C_ROW(cgeru, mc, false, plain, plain, true, two_step_mc),
    C_ROW(cgeru, mc3, false, plain, plain, true, two_step_mc3),
    C_ROW(cgeru, avx, false, plain, plain, true, plain),
    C_ROW(cgeru, avx2, false, fused, tsplit, true, chained),
    C_ROW(cgeru, avx512_tkr, false, fused, xsplit, true, chained),
    C_ROW(cgeru, avx512, false, fused, xsplit, true, chained),
};
#undef C_ROW

#define Z_ROW(set, t, conj, mf, own, kern) \
  { #set "_" #t, target::t, &qvn::t::set##_##t, conj, mult::mf, form::own, kern != nullptr, none, kern }
const member<double> zmembers[] = {
    Z_ROW(zgerc, def, true, plain, plain, nullptr),
    Z_ROW(zgerc, cbwr, true, plain, plain, nullptr),
    Z_ROW(zgerc, mc, true, plain, plain, &qvn::mc::zaxpy_mc),
    Z_ROW(zgerc, mc3, true, plain, plain, &qvn::mc3::zaxpy_mc3),
    Z_ROW(zgerc, avx, true, plain, plain, &qvn::avx::zaxpy_avx),
    Z_ROW(zgerc, avx2, true, fused_z, xsplit, &qvn::avx2::zaxpy_avx2),
    Z_ROW(zgerc, avx512_tkr, true, fused_z, xsplit, &qvn::avx512_tkr::zaxpy_avx512_tkr),
    Z_ROW(zgerc, avx512, true, fused_z, xsplit, &qvn::avx512::zaxpy_avx512),
    Z_ROW(zgeru, def, false, plain, plain, nullptr),
    Z_ROW(zgeru, cbwr, false, plain, plain, nullptr),
    Z_ROW(zgeru, mc, false, plain, plain, &qvn::mc::zaxpy_mc),
    Z_ROW(zgeru, mc3, false, plain, plain, &qvn::mc3::zaxpy_mc3),
    Z_ROW(zgeru, avx, false, plain, plain, &qvn::avx::zaxpy_avx),
    Z_ROW(zgeru, avx2, false, fused_z, xsplit, &qvn::avx2::zaxpy_avx2),
    Z_ROW(zgeru, avx512_tkr, false, fused_z, xsplit, &qvn::avx512_tkr::zaxpy_avx512_tkr),
    Z_ROW(zgeru, avx512, false, fused_z, xsplit, &qvn::avx512::zaxpy_avx512),
};
#undef Z_ROW

int64_t span(int64_t len, int64_t inc) { return len <= 0 ? 1 : 1 + (len - 1) * std::abs(inc); }

// The expected result of member mb on (m, n, alpha, x, incx, y, incy) in a.
template <class T>
void expect(const member<T>& mb, int64_t m, int64_t n, const T* alpha, const T* x, int64_t incx, const T* y,
            int64_t incy, T* a, int64_t lda) {
  if (mb.kernel != nullptr && incx == 1) {
    // double complex, kernel path: the reference multiplier, then the kernel
    if (m == 0 || n == 0 || (alpha[0] == T(0) && alpha[1] == T(0))) return;
    const int64_t one = 1;
    for (int64_t j = 0; j < n; ++j) {
      const T* yj = y + 2 * ger_ref::pos(j, n, incy);
      if (yj[0] == T(0) && yj[1] == T(0)) continue;
      T t[2];
      ger_ref::multiplier(mb.mf, mb.conj, alpha[0], alpha[1], yj[0], yj[1], t);
      mb.kernel(&m, t, x, &incx, a + 2 * j * lda, &one);
    }
    return;
  }
  const form* kf = mb.has_kernel && mb.kernel == nullptr ? &mb.kform : nullptr;
  ger_ref::cger(mb.mf, mb.conj, mb.own, kf, m, n, alpha, x, incx, y, incy, a, lda);
}

template <class T>
void check_shapes(const member<T>* ms, int count) {
  std::mt19937_64 rng(5);
  const int64_t rows[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 33, 100};
  const int64_t incs[][2] = {{1, 1}, {2, 1}, {-1, -1}, {0, 2}, {1, 0}, {1, -2}, {-2, 3}};
  for (int k = 0; k < count; ++k) {
    const member<T>& mb = ms[k];
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    int bad = 0;
    for (int64_t m : rows)
      for (int64_t n = 1; n <= 9; ++n)
        for (const auto& inc : incs) {
          const int64_t lda = m + n % 2, incx = inc[0], incy = inc[1];
          std::vector<T> a = ger_ref::spread<T>(2 * lda * n, rng),
                         x = ger_ref::spread<T>(2 * span(m, incx), rng),
                         y = ger_ref::spread<T>(2 * span(n, incy), rng);
          const std::vector<T> alpha = ger_ref::spread<T>(2, rng);
          // a zero y element inside a group of four columns, and one in the
          // columns after the groups
          if (n >= 5 && m % 2 == 1) {
            const int64_t j = n == 5 ? 4 : 2;
            y[2 * ger_ref::pos(j, n, incy)] = T(0);
            y[2 * ger_ref::pos(j, n, incy) + 1] = -T(0);
          }
          std::vector<T> want = a;
          expect(mb, m, n, alpha.data(), x.data(), incx, y.data(), incy, want.data(), lda);
          mb.fn(&m, &n, alpha.data(), x.data(), &incx, y.data(), &incy, a.data(), &lda);
          const int64_t d = ger_ref::first_difference(a, want);
          if (d >= 0 && ++bad <= 3)
            ADD_FAILURE() << mb.name << " m=" << m << " n=" << n << " incx=" << incx << " incy=" << incy
                          << ": first difference at " << d;
        }
    EXPECT_EQ(bad, 0) << mb.name;
  }
}

TEST(GerComplex, SingleMembersMatchTheirReferenceBitwise) { check_shapes(cmembers, 16); }
TEST(GerComplex, DoubleMembersMatchTheirReferenceBitwise) { check_shapes(zmembers, 16); }

// The data tell the forms apart: each pair of forms differs somewhere.
TEST(GerComplex, FormsDifferOnTheTestData) {
  std::mt19937_64 rng(5);
  const int64_t m = 33, n = 4;
  const std::vector<float> a = ger_ref::spread<float>(2 * m * n, rng), x = ger_ref::spread<float>(2 * m, rng),
                           y = ger_ref::spread<float>(2 * n, rng), al = ger_ref::spread<float>(2, rng);
  const form forms[] = {form::plain,   form::xsplit,       form::tsplit,
                        form::chained, form::two_step_mc3, form::two_step_mc};
  std::vector<std::vector<float>> out;
  for (form f : forms) {
    std::vector<float> r = a;
    ger_ref::cger(mult::plain, true, f, nullptr, m, n, al.data(), x.data(), 1, y.data(), 1, r.data(), m);
    out.push_back(r);
  }
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t j = i + 1; j < out.size(); ++j)
      EXPECT_GE(ger_ref::first_difference(out[i], out[j]), 0) << i << " vs " << j;
  for (mult mf : {mult::fused, mult::fused_z}) {
    std::vector<float> r = a;
    ger_ref::cger(mf, true, form::plain, nullptr, m, n, al.data(), x.data(), 1, y.data(), 1, r.data(), m);
    EXPECT_GE(ger_ref::first_difference(r, out[0]), 0);
  }
}

// Zero alphas of every sign (x and y not read), zero y elements beside
// infinite x, NaN parts, a multiplier that rounds to zero (the kernel paths
// leave the column, the own loops add the zero product and turn an infinite
// x into NaN), negative sizes.
template <class T>
void check_specials(const member<T>* ms, int count) {
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  const T tiny = std::numeric_limits<T>::denorm_min();
  struct special {
    const char* what;
    int64_t m, n, incx;
    T alpha[2];
    std::vector<T> x, y;
    bool null_xy;
  };
  const std::vector<T> x3 = {1, 2, inf, -1, 3, 0.5};
  const std::vector<T> x3s = {1, 2, 0, 0, inf, -1, 0, 0, 3, 0.5};
  const special cases[] = {
      {"alpha (0, 0)", 3, 2, 1, {T(0), T(0)}, {}, {}, true},
      {"alpha (-0, 0)", 3, 2, 1, {-T(0), T(0)}, {}, {}, true},
      {"alpha (0, -0)", 3, 2, 1, {T(0), -T(0)}, {}, {}, true},
      {"m = 0", 0, 2, 1, {T(1), T(0)}, {}, {}, true},
      {"n = 0", 3, 0, 1, {T(1), T(0)}, {}, {}, true},
      {"m < 0", -3, 2, 1, {T(1), T(0)}, x3, {1, 1, 1, 1}, false},
      {"n < 0", 3, -2, 1, {T(1), T(0)}, x3, {1, 1, 1, 1}, false},
      {"zero y beside infinite x", 3, 2, 1, {T(1), T(2)}, x3, {0, -T(0), 1, 1}, false},
      {"zero y beside infinite x, strided", 3, 2, 2, {T(1), T(2)}, x3s, {-T(0), 0, 1, 1}, false},
      {"alpha with a NaN part", 3, 2, 1, {nan, T(0)}, {1, 2, 3, 4, 5, 6}, {0, 0, 1, 1}, false},
      {"NaN in y", 3, 2, 1, {T(1), T(1)}, {1, 2, 3, 4, 5, 6}, {nan, 0, 0, 0}, false},
      {"multiplier rounds to zero", 3, 2, 1, {tiny, T(0)}, x3, {T(0.25), 0, 1, 0}, false},
      {"multiplier rounds to zero, strided", 3, 2, 2, {tiny, T(0)}, x3s, {T(0.25), 0, 1, 0}, false},
  };
  for (int k = 0; k < count; ++k) {
    const member<T>& mb = ms[k];
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    for (const special& c : cases) {
      const int64_t lda = 3, incy = 1;
      std::vector<T> a(12);
      for (size_t i = 0; i < a.size(); ++i) a[i] = (i % 2 ? T(-1) : T(1)) * T(i + 1) / T(4);
      a[2] = -T(0);
      std::vector<T> want = a;
      const T* px = c.null_xy ? nullptr : c.x.data();
      const T* py = c.null_xy ? nullptr : c.y.data();
      if (!c.null_xy) expect(mb, c.m, c.n, c.alpha, px, c.incx, py, incy, want.data(), lda);
      mb.fn(&c.m, &c.n, c.alpha, px, &c.incx, py, &incy, a.data(), &lda);
      EXPECT_EQ(ger_ref::first_difference(a, want), -1) << mb.name << ": " << c.what;
    }
  }
}

TEST(GerComplex, SpecialValuesSingle) { check_specials(cmembers, 16); }
TEST(GerComplex, SpecialValuesDouble) { check_specials(zmembers, 16); }

// A and x flush against guard pages (the vector loops' last steps and the
// strided loop must stay inside).
template <class T>
void check_bounds(const member<T>* ms, int count) {
  std::mt19937_64 rng(9);
  for (int k = 0; k < count; ++k) {
    const member<T>& mb = ms[k];
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    for (int64_t m : {1, 3, 5, 7, 9, 17, 31})
      for (int64_t incx : {1, -2}) {
        const int64_t n = 5, lda = m, incy = 1;
        const size_t na = 2 * lda * n, nx = 2 * span(m, incx);
        qvn_test::guard_pages ga(na * sizeof(T)), gx(nx * sizeof(T));
        ASSERT_TRUE(ga.map && gx.map);
        T* a = ga.ending<T>(na);
        T* x = gx.ending<T>(nx);
        const std::vector<T> va = ger_ref::spread<T>(na, rng), vx = ger_ref::spread<T>(nx, rng),
                             y = ger_ref::spread<T>(2 * n, rng);
        std::memcpy(a, va.data(), na * sizeof(T));
        std::memcpy(x, vx.data(), nx * sizeof(T));
        const T alpha[2] = {T(0.5), T(-0.25)};
        std::vector<T> want = va;
        expect(mb, m, n, alpha, vx.data(), incx, y.data(), incy, want.data(), lda);
        mb.fn(&m, &n, alpha, x, &incx, y.data(), &incy, a, &lda);
        EXPECT_EQ(ger_ref::first_difference(std::vector<T>(a, a + na), want), -1)
            << mb.name << " m=" << m << " incx=" << incx;
      }
  }
}

TEST(GerComplex, GuardPagesSingle) { check_bounds(cmembers, 16); }
TEST(GerComplex, GuardPagesDouble) { check_bounds(zmembers, 16); }

// CGERC against a long-double evaluation of alpha*x*conj(y)^T + A.
TEST(GerComplex, ConjugatedUpdateAccurate) {
  std::mt19937_64 rng(13);
  const int64_t m = 21, n = 4, inc = 1;
  for (int k = 0; k < 8; ++k) {
    const member<float>& mb = cmembers[k];
    if (!qvn_test::can_run_case(mb.tg, "member", mb.name)) continue;
    std::vector<float> a = ger_ref::spread<float>(2 * m * n, rng), x = ger_ref::spread<float>(2 * m, rng),
                       y = ger_ref::spread<float>(2 * n, rng);
    const std::vector<float> a0 = a;
    const float alpha[2] = {0.75f, -1.5f};
    mb.fn(&m, &n, alpha, x.data(), &inc, y.data(), &inc, a.data(), &m);
    for (int64_t j = 0; j < n; ++j) {
      const long double tr = (long double)alpha[0] * y[2 * j] + (long double)alpha[1] * y[2 * j + 1];
      const long double ti = (long double)alpha[1] * y[2 * j] - (long double)alpha[0] * y[2 * j + 1];
      for (int64_t i = 0; i < m; ++i) {
        const long double xr = x[2 * i], xi = x[2 * i + 1];
        const long double er = a0[2 * (i + j * m)] + tr * xr - ti * xi;
        const long double ei = a0[2 * (i + j * m) + 1] + tr * xi + ti * xr;
        const long double scale = std::fabs(a0[2 * (i + j * m)]) + std::fabs(a0[2 * (i + j * m) + 1]) +
                                  (std::fabs(tr) + std::fabs(ti)) * (std::fabs(xr) + std::fabs(xi));
        EXPECT_LE(std::fabs(a[2 * (i + j * m)] - er), 4 * FLT_EPSILON * scale) << mb.name;
        EXPECT_LE(std::fabs(a[2 * (i + j * m) + 1] - ei), 4 * FLT_EPSILON * scale) << mb.name;
      }
    }
  }
}

}  // namespace

}  // namespace test_complex
