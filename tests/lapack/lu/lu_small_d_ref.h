// Scalar reference programs of the double-precision small-matrix LU kernels:
// one plain loop over the elimination steps, in place, with the rounding of
// each arithmetic form as a parameter.
//
//   fused     the update a - l*u rounded once (else l*u rounded, then
//             subtracted)
//   tkr       quotients from the seed 1/md of the mantissa md of d, refined
//             by one residual step and rescaled by 2^(ex - ed); the divide
//             branch of the vector roads (order 7 and the general road)
//             multiplies by the refined reciprocal of d instead, dividing
//             where it is zero or NaN
//   last_div  orders 2 to 4: the last step's single multiplier by one
//             quotient, with no sfmin test (else the usual scaling rule)
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace lu_ref {

struct form {
  bool fused;
  bool tkr;
  bool last_div;
};

// The mantissa in [1, 2) with the sign of x (zero and infinity give +-1),
// and the exponent floor(log2 |x|) (zero -inf, infinity +inf).
inline double mant(double x) {
  if (std::isnan(x)) return x;
  if (x == 0.0 || std::isinf(x)) return std::copysign(1.0, x);
  int e = 0;
  return std::frexp(x, &e) * 2.0;
}
inline double expo(double x) {
  if (std::isnan(x)) return x;
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return std::numeric_limits<double>::infinity();
  return static_cast<double>(std::ilogb(x));
}
// q * 2^floor(s), rounded once; infinite s gives 0 or infinity (NaN for
// 0 * 2^inf and inf * 2^-inf).
inline double scale2(double q, double s) {
  if (std::isnan(q) || std::isnan(s)) return std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(s)) {
    if (s > 0) return q == 0.0 ? std::numeric_limits<double>::quiet_NaN() : q * s;
    return std::isinf(q) ? std::numeric_limits<double>::quiet_NaN() : q * 0.0;
  }
  double f = std::floor(s);
  if (f > 4000) f = 4000;
  if (f < -4000) f = -4000;
  return std::ldexp(q, static_cast<int>(f));
}

inline double quot(const form& f, double x, double d) {
  if (!f.tkr) return x / d;
  const double mx = mant(x), md = mant(d);
  const double r0 = 1.0 / md;  // the seed: the correctly rounded reciprocal
  const double q0 = r0 * mx;
  const double e = std::fma(-r0, md, 1.0);
  const double res = std::fma(-q0, md, mx);
  const double r1 = std::fma(e, r0, r0);
  const double q1 = std::fma(res, r1, q0);
  return scale2(q1, expo(x) - expo(d));
}

// Entry x of a column whose pivot d failed the sfmin test, on a vector road.
inline double vec_divide(const form& f, double x, double d) {
  if (!f.tkr) return x / d;
  const double r0 = 1.0 / d;
  const double e = std::fma(-r0, d, 1.0);
  const double r1 = std::fma(e, r0, r0);
  if (r1 == 0.0 || std::isnan(r1)) return x / d;
  return x * r1;
}

inline void dgetrf(const form& f, int64_t m, int64_t n, double* a, int64_t lda, int64_t* ipiv,
                   int64_t* info) {
  auto A = [&](int64_t i, int64_t j) -> double& { return a[(i - 1) + (j - 1) * lda]; };
  if (m == 1 && n == 1) {
    ipiv[0] = 1;
    *info = A(1, 1) == 0.0 ? 1 : 0;
    return;
  }
  const bool square = m == n;
  const bool straight = square && m >= 2 && m <= 4;
  const bool vector_road = !(square && m >= 2 && m <= 6);
  const double sfmin = std::ldexp(1.0, -1022);
  *info = 0;
  const int64_t mn = m < n ? m : n;
  for (int64_t k = 1; k <= mn; ++k) {
    int64_t p = k;
    for (int64_t i = k + 1; i <= m; ++i)
      if (std::fabs(A(i, k)) > std::fabs(A(p, k))) p = i;
    ipiv[k - 1] = p;
    if (A(p, k) == 0.0) {
      if (*info == 0) *info = k;
    } else {
      if (p != k)
        for (int64_t j = 1; j <= n; ++j) {
          const double t = A(k, j);
          A(k, j) = A(p, j);
          A(p, j) = t;
        }
      const double d = A(k, k);
      if (straight && f.last_div && k == m - 1) {
        A(m, k) = quot(f, A(m, k), d);
      } else if (std::fabs(d) > sfmin) {
        const double r = quot(f, 1.0, d);
        for (int64_t i = k + 1; i <= m; ++i) A(i, k) = A(i, k) * r;
      } else {
        for (int64_t i = k + 1; i <= m; ++i)
          A(i, k) = vector_road ? vec_divide(f, A(i, k), d) : quot(f, A(i, k), d);
      }
    }
    for (int64_t j = k + 1; j <= n; ++j) {
      const double u = A(k, j);
      for (int64_t i = k + 1; i <= m; ++i)
        A(i, j) = f.fused ? std::fma(-A(i, k), u, A(i, j)) : A(i, j) - A(i, k) * u;
    }
  }
}

}  // namespace lu_ref
