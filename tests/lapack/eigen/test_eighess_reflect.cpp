// Complex reflectors: CLARFG's stated values, its identity shortcut, its
// scale independence and its defining properties; CLARFB's eight storage,
// direction and side cases (both TRANS letters) against the block
// reflector formed densely in long double, with the parts of V and T it
// must not read filled with NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "eighess_check.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"

namespace test_eighess_reflect {

using namespace qvn;
using eighess_test::cld;

namespace {

struct larfg_case {
  int64_t n;
  float alpha[2];
  std::vector<float> x;
  float beta, tau[2];
  std::vector<float> v;  // expected x on return
};

TEST(Clarfg, StatedValues) {
  const larfg_case cases[] = {
      {1, {3, 0}, {}, 3, {0, 0}, {}},             // order one, real alpha: identity
      {1, {0, 2}, {}, -2, {1, 1}, {}},             // order one, complex alpha
      {3, {-5, 0}, {0, 0, 0, 0}, -5, {0, 0}, {0, 0, 0, 0}},  // beta not made positive
      {2, {3, 0}, {4, 0}, -5, {1.6f, 0}, {0.5f, 0}},
  };
  for (const larfg_case& c : cases) {
    float alpha[2] = {c.alpha[0], c.alpha[1]}, tau[2] = {9, 9};
    std::vector<float> x = c.x;
    const int64_t inc = 1;
    CLARFG(&c.n, alpha, x.data(), &inc, tau);
    EXPECT_EQ(alpha[0], c.beta) << c.n;
    EXPECT_EQ(alpha[1], 0.0f) << c.n;
    EXPECT_FLOAT_EQ(tau[0], c.tau[0]) << c.n;
    EXPECT_FLOAT_EQ(tau[1], c.tau[1]) << c.n;
    for (size_t i = 0; i < x.size(); ++i) EXPECT_FLOAT_EQ(x[i], c.v[i]) << c.n << " " << i;
  }
  // N <= 0: TAU = 0, nothing else touched.
  for (int64_t n : {0, -1}) {
    float alpha[2] = {1, 2}, x[2] = {3, 4}, tau[2] = {9, 9};
    const int64_t inc = 1;
    CLARFG(&n, alpha, x, &inc, tau);
    EXPECT_EQ(tau[0], 0.0f);
    EXPECT_EQ(tau[1], 0.0f);
    EXPECT_EQ(alpha[0], 1.0f);
    EXPECT_EQ(x[1], 4.0f);
  }
}

// NaN input flows through the arithmetic: the identity shortcut and the
// rescaling loop are both skipped, and the call returns.
TEST(Clarfg, NanFlowsThrough) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int64_t n = 3, inc = 1;
  const float xs[][4] = {{nan, 0, 0, 0}, {0, 0, 0, 0}};
  for (int k = 0; k < 2; ++k) {
    float x[4] = {xs[k][0], xs[k][1], xs[k][2], xs[k][3]};
    float alpha[2] = {1.0f, k ? nan : 0.0f}, tau[2] = {0, 0};
    CLARFG(&n, alpha, x, &inc, tau);
    EXPECT_TRUE(std::isnan(tau[0]) || std::isnan(tau[1])) << k;
    EXPECT_TRUE(std::isnan(alpha[0])) << k;
  }
}

// H^H (alpha, x) = (beta, 0) and H^H H = I, for a strided x; and the same
// data scaled far below the safe minimum gives the same tau and v bit for
// bit, with beta returned at the input's scale.
TEST(Clarfg, ReflectsAndIsScaleFree) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const int64_t n = 6, inc = 2;
  std::vector<float> x0(2 * (n - 1) * inc, 7.0f);
  for (int64_t i = 0; i < n - 1; ++i) x0[2 * i * inc] = u(gen), x0[2 * i * inc + 1] = u(gen);
  const float a0[2] = {u(gen), u(gen)};

  float alpha[2] = {a0[0], a0[1]}, tau[2];
  std::vector<float> x = x0;
  CLARFG(&n, alpha, x.data(), &inc, tau);
  EXPECT_EQ(alpha[1], 0.0f);
  EXPECT_EQ(x[2], 7.0f);  // the gaps of the stride untouched
  std::vector<cld> v(n), in(n);
  v[0] = 1;
  in[0] = cld(a0[0], a0[1]);
  for (int64_t i = 1; i < n; ++i) {
    v[i] = cld(x[2 * (i - 1) * inc], x[2 * (i - 1) * inc + 1]);
    in[i] = cld(x0[2 * (i - 1) * inc], x0[2 * (i - 1) * inc + 1]);
  }
  const cld t(tau[0], tau[1]);
  // H^H y = y - conj(tau) v (v^H y).
  cld vy = 0;
  for (int64_t i = 0; i < n; ++i) vy += std::conj(v[i]) * in[i];
  for (int64_t i = 0; i < n; ++i) {
    const cld out = in[i] - std::conj(t) * v[i] * vy;
    const cld want = i == 0 ? cld(alpha[0], 0) : cld(0);
    EXPECT_LT(std::abs(out - want), 1e-6L) << i;
  }
  // H^H H = I  <=>  tau + conj(tau) = |tau|^2 v^H v.
  long double vv = 0;
  for (const cld& e : v) vv += std::norm(e);
  EXPECT_LT(std::abs(2 * t.real() - std::norm(t) * vv), 1e-6L);

  const float tiny = std::ldexp(1.0f, -110);
  float as[2] = {a0[0] * tiny, a0[1] * tiny}, ts[2];
  std::vector<float> xs = x0;
  for (int64_t i = 0; i < n - 1; ++i) xs[2 * i * inc] *= tiny, xs[2 * i * inc + 1] *= tiny;
  CLARFG(&n, as, xs.data(), &inc, ts);
  EXPECT_EQ(ts[0], tau[0]);
  EXPECT_EQ(ts[1], tau[1]);
  for (int64_t i = 0; i < n - 1; ++i) {
    EXPECT_EQ(xs[2 * i * inc], x[2 * i * inc]);
    EXPECT_EQ(xs[2 * i * inc + 1], x[2 * i * inc + 1]);
  }
  EXPECT_EQ(as[0], alpha[0] * tiny);
}

// C := op(H) C or C op(H) for every STOREV, DIRECT, SIDE and TRANS, against
// H = I - V T V^H (I - V^H T V for rows) formed densely.
TEST(Clarfb, EightCasesAgainstDenseReflector) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  struct shape {
    int64_t m, n, k;
  };
  int checked = 0;
  for (const shape s : {shape{7, 5, 3}, shape{3, 4, 3}, shape{4, 3, 3}})
    for (const char* storev : {"C", "R"})
      for (const char* direct : {"F", "B"})
        for (const char* side : {"L", "R"})
          for (const char* trans : {"N", "C"}) {
            const bool cols = storev[0] == 'C', fwd = direct[0] == 'F', left = side[0] == 'L';
            const int64_t m = s.m, n = s.n, k = s.k, p = left ? m : n;
            const int64_t vr = cols ? p : k, vc = cols ? k : p, ldv = vr + 1;
            // Dense V (p by k for columns, k by p for rows) with its unit
            // triangle; the stored array has NaN where V1's diagonal and
            // other triangle lie.
            std::vector<cld> vd(static_cast<size_t>(vr * vc));
            std::vector<float> v(2 * ldv * vc, nan);
            for (int64_t j = 0; j < vc; ++j)
              for (int64_t i = 0; i < vr; ++i) {
                // Position along the reflector's length and its index.
                const int64_t along = cols ? i : j, idx = cols ? j : i;
                const int64_t unit = fwd ? idx : p - k + idx;
                cld e;
                bool stored = true;
                if (along == unit) {
                  e = 1, stored = false;
                } else if (fwd ? along < unit : along > unit) {
                  e = 0, stored = false;
                } else {
                  e = cld(u(gen), u(gen));
                }
                vd[i + j * vr] = e;
                if (stored) {
                  v[2 * (i + j * ldv)] = static_cast<float>(e.real());
                  v[2 * (i + j * ldv) + 1] = static_cast<float>(e.imag());
                }
              }
            const int64_t ldt = k + 2;
            std::vector<float> t(2 * ldt * k, nan);
            std::vector<cld> td(static_cast<size_t>(k * k), 0);
            for (int64_t j = 0; j < k; ++j)
              for (int64_t i = 0; i < k; ++i)
                if (fwd ? i <= j : i >= j) {
                  td[i + j * k] = cld(u(gen), u(gen));
                  t[2 * (i + j * ldt)] = static_cast<float>(td[i + j * k].real());
                  t[2 * (i + j * ldt) + 1] = static_cast<float>(td[i + j * k].imag());
                }
            // H (p by p).
            std::vector<cld> h(static_cast<size_t>(p * p), 0);
            for (int64_t a = 0; a < p; ++a)
              for (int64_t b = 0; b < p; ++b) {
                cld sum = 0;
                for (int64_t q = 0; q < k; ++q)
                  for (int64_t r = 0; r < k; ++r) {
                    const cld va = cols ? vd[a + q * vr] : std::conj(vd[q + a * vr]);
                    const cld vb = cols ? std::conj(vd[b + r * vr]) : vd[r + b * vr];
                    sum += va * td[q + r * k] * vb;
                  }
                h[a + b * p] = (a == b ? 1.0L : 0.0L) - sum;
              }
            if (trans[0] == 'C') {
              std::vector<cld> hh(h.size());
              for (int64_t a = 0; a < p; ++a)
                for (int64_t b = 0; b < p; ++b) hh[a + b * p] = std::conj(h[b + a * p]);
              h = hh;
            }
            const int64_t ldc = m + 1;
            std::vector<float> c = eighess_test::random_matrix(m, n, ldc, 3 + checked);
            std::vector<cld> want(static_cast<size_t>(m * n));
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < m; ++i) {
                cld sum = 0;
                for (int64_t r = 0; r < p; ++r)
                  sum += left ? h[i + r * p] * eighess_test::at(c.data(), ldc, r, j)
                              : eighess_test::at(c.data(), ldc, i, r) * h[r + j * p];
                want[i + j * m] = sum;
              }
            const int64_t ldw = (left ? n : m) + 1;
            std::vector<float> work(2 * ldw * k, nan);
            CLARFB(side, trans, direct, storev, &m, &n, &k, v.data(), &ldv, t.data(), &ldt,
                   c.data(), &ldc, work.data(), &ldw);
            long double worst = 0;
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < m; ++i)
                worst = std::max(
                    worst, std::abs(eighess_test::at(c.data(), ldc, i, j) - want[i + j * m]));
            EXPECT_LT(worst, 2e-5L) << storev << direct << side << trans << " " << m << "x" << n;
            EXPECT_EQ(c[2 * m], 7.0f);  // padding row untouched
            ++checked;
          }
  EXPECT_EQ(checked, 48);
}

}  // namespace

}  // namespace test_eighess_reflect
