// Scalar reference programs of the single-precision small-matrix LU
// kernels: one plain loop over the elimination steps, in place, with the
// rounding of each arithmetic form as a parameter.
//
//   fused     the update a - l*u rounded once (else l*u rounded to single
//             precision, then subtracted)
//   tkr       quotients x/d from the seed r = 1/md of the significand md of
//             d: q0 = r*mx, e = mx - q0*md (fused), q1 = q0 + r*e (fused),
//             then q1*2^(ex - ed); on the general road only, the divide
//             branch multiplies by the seed 1/d itself, dividing where that
//             is zero, infinite or NaN
//   last_div  orders 2 to 4: the last step's single multiplier by one
//             quotient, with no safe-minimum test (else the usual rule)
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace lu_ref_s {

struct form {
  bool fused;
  bool tkr;
  bool last_div;
};

inline float mant(float x) {
  if (std::isnan(x)) return x;
  if (x == 0.0f || std::isinf(x)) return std::copysign(1.0f, x);
  int e = 0;
  return std::frexp(x, &e) * 2.0f;
}
inline float expo(float x) {
  if (std::isnan(x)) return x;
  if (x == 0.0f) return -std::numeric_limits<float>::infinity();
  if (std::isinf(x)) return std::numeric_limits<float>::infinity();
  return static_cast<float>(std::ilogb(x));
}
// q * 2^floor(s), rounded once.
inline float scale2(float q, float s) {
  if (std::isnan(q) || std::isnan(s)) return std::numeric_limits<float>::quiet_NaN();
  if (std::isinf(s)) {
    if (s > 0) return q == 0.0f ? std::numeric_limits<float>::quiet_NaN() : q * s;
    return std::isinf(q) ? std::numeric_limits<float>::quiet_NaN() : q * 0.0f;
  }
  float f = std::floor(s);
  if (f > 400) f = 400;
  if (f < -400) f = -400;
  return std::ldexp(q, static_cast<int>(f));
}

inline float quot(const form& f, float x, float d) {
  if (!f.tkr) return x / d;
  const float mx = mant(x), md = mant(d);
  const float r = 1.0f / md;  // the seed: the correctly rounded reciprocal
  const float q0 = r * mx;
  const float e = std::fma(-q0, md, mx);
  const float q1 = std::fma(r, e, q0);
  return scale2(q1, expo(x) - expo(d));
}

// Entry x of a column whose pivot d failed the safe-minimum test, on the
// general road.
inline float vec_divide(const form& f, float x, float d) {
  if (!f.tkr) return x / d;
  const float r = 1.0f / d;
  if (r == 0.0f || std::isinf(r) || std::isnan(r)) return x / d;
  return x * r;
}

inline void sgetrf(const form& f, int64_t m, int64_t n, float* a, int64_t lda, int64_t* ipiv,
                   int64_t* info) {
  auto A = [&](int64_t i, int64_t j) -> float& { return a[(i - 1) + (j - 1) * lda]; };
  if (m == 1 && n == 1) {
    ipiv[0] = 1;
    *info = A(1, 1) == 0.0f ? 1 : 0;
    return;
  }
  const bool square = m == n;
  const bool straight = square && m >= 2 && m <= 4;
  const bool general = !(square && m >= 2 && m <= 7);
  const float sfmin = std::ldexp(1.0f, -126);
  *info = 0;
  const int64_t mn = m < n ? m : n;
  for (int64_t k = 1; k <= mn; ++k) {
    int64_t p = k;
    for (int64_t i = k + 1; i <= m; ++i)
      if (std::fabs(A(i, k)) > std::fabs(A(p, k))) p = i;
    ipiv[k - 1] = p;
    if (A(p, k) == 0.0f) {
      if (*info == 0) *info = k;
    } else {
      if (p != k)
        for (int64_t j = 1; j <= n; ++j) {
          const float t = A(k, j);
          A(k, j) = A(p, j);
          A(p, j) = t;
        }
      const float d = A(k, k);
      if (straight && f.last_div && k == m - 1) {
        A(m, k) = quot(f, A(m, k), d);
      } else if (std::fabs(d) > sfmin) {
        const float r = quot(f, 1.0f, d);
        for (int64_t i = k + 1; i <= m; ++i) A(i, k) = A(i, k) * r;
      } else {
        for (int64_t i = k + 1; i <= m; ++i)
          A(i, k) = general ? vec_divide(f, A(i, k), d) : quot(f, A(i, k), d);
      }
    }
    for (int64_t j = k + 1; j <= n; ++j) {
      const float u = A(k, j);
      for (int64_t i = k + 1; i <= m; ++i)
        A(i, j) = f.fused ? std::fma(-A(i, k), u, A(i, j)) : A(i, j) - A(i, k) * u;
    }
  }
}

}  // namespace lu_ref_s
