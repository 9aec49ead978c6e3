// The small-matrix LU kernels of CGETRF, one template for every CPU target.
//
// A = P*L*U by the right-looking unblocked elimination, pivots by the
// measure |Re| + |Im|, for max(M, N) <= 16. The members differ in:
//   fused   complex products a*b take a.re*b.re and a.re*b.im exact inside
//           a fused multiply-add, the a.im products rounded first (else all
//           four products rounded, then added)
//   spdiv   the divide branch of the general road works in scaled single
//           precision (else, and on the fixed orders always, in double)
//   tkr     that single-precision quotient comes from the reciprocal seed
//           with one residual correction (simd/rcp28.h)
// The reciprocal of the pivot is always formed in double. The update
// product is rounded, then subtracted, on every member.
#pragma once

#include <cmath>
#include <cstdint>

#include "lapack/lapack.h"
#include "lapack/lu/dgetrf_small_kernel.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace lu_small_c {

template <bool Fused, bool SpDiv, bool Tkr>
struct cpolicy {
  static constexpr bool fused = Fused;
  static constexpr bool spdiv = SpDiv;
  static constexpr bool tkr = Tkr;
};

struct cf {
  float re, im;
};

template <class P>
inline cf cmul(cf a, cf b) {
  if constexpr (P::fused) {
    const float ii = a.im * b.im;
    const float ir = a.im * b.re;
    return {simd::sfma(a.re, b.re, -ii), simd::sfma(a.re, b.im, ir)};
  } else {
    const float rr = a.re * b.re, ii = a.im * b.im, ri = a.re * b.im, ir = a.im * b.re;
    return {rr - ii, ri + ir};
  }
}

inline float measure(cf z) { return std::fabs(z.re) + std::fabs(z.im); }
inline bool is_zero(cf z) { return z.re == 0.0f && z.im == 0.0f; }

// 1/p in double: the numerator (1, 0)*conj(p) with its products by 1 and 0
// kept, so an infinite part gives NaN in both parts.
inline cf recip(cf p) {
  const double pr = p.re, pi = p.im;
  const double d = pr * pr + pi * pi;
  const double nr = 1.0 * pr + 0.0 * pi;
  const double ni = 0.0 * pr - 1.0 * pi;
  return {static_cast<float>(nr / d), static_cast<float>(ni / d)};
}

// x/p in double, rounded to single at the end.
inline cf div_double(cf x, cf p) {
  const double pr = p.re, pi = p.im, xr = x.re, xi = x.im;
  const double d = pr * pr + pi * pi;
  return {static_cast<float>((pr * xr + pi * xi) / d), static_cast<float>((pr * xi - pi * xr) / d)};
}

// floor(log2 |x|): zero -inf, infinity +inf, NaN NaN.
inline float expo(float x) {
  if (std::isnan(x)) return x;
  if (x == 0.0f) return -__builtin_inff();
  if (std::isinf(x)) return __builtin_inff();
  return static_cast<float>(std::ilogb(x));
}

// x/p in single precision with the pivot scaled near 1 and the products by
// its imaginary part compensated.
template <class P>
inline cf div_single(cf x, cf p) {
  const float ere = expo(p.re), eim = expo(p.im);
  const float e = (std::isnan(ere) || std::isnan(eim)) ? ere + eim : (ere > eim ? ere : eim);
  const bool fin = std::isfinite(e);
  const int s = fin ? static_cast<int>(e) : 0;
  const cf q = fin ? cf{std::ldexp(p.re, -s), std::ldexp(p.im, -s)} : p;
  const float d = q.re * q.re + q.im * q.im;
  const float t1 = q.im * x.im, t2 = q.im * x.re;
  const float e1 = simd::sfma(q.im, x.im, -t1), e2 = simd::sfma(q.im, x.re, -t2);
  const float nr = simd::sfma(x.re, q.re, t1) + e1;
  const float ni = simd::sfma(x.im, q.re, -t2) - e2;
  cf r;
  if constexpr (P::tkr) {
#ifdef __AVX512F__
    r = {lu_small::tkr_quot(nr, d), lu_small::tkr_quot(ni, d)};
#endif
  } else {
    r = {nr / d, ni / d};
  }
  if (fin) r = {std::ldexp(r.re, -s), std::ldexp(r.im, -s)};
  if (std::isnan(r.re) && std::isnan(r.im) && (std::isinf(x.re) || std::isinf(x.im)) &&
      !std::isnan(x.re) && !std::isnan(x.im) && std::isfinite(p.re) && std::isfinite(p.im)) {
    const float sr = std::copysign(1.0f, x.re), si = std::copysign(1.0f, x.im);
    const float inf = __builtin_inff();
    r = {inf * simd::sfma(sr, p.re, p.im * si), inf * simd::sfma(si, p.re, -(p.im * sr))};
  }
  return r;
}

// The general road; Fixed (orders 2 to 7, M = N) divides in double on every
// member.
template <class P, bool Fixed>
inline void general(int64_t m, int64_t n, cf* a, int64_t lda, int64_t* ipiv, int64_t* info) {
  *info = 0;
  const float sfmin = SLAMCH("S");
  const int64_t mn = m < n ? m : n;
  for (int64_t k = 0; k < mn; ++k) {
    cf* ck = a + k * lda;
    int64_t p = k;
    float best = measure(ck[k]);
    for (int64_t i = k + 1; i < m; ++i) {
      const float v = measure(ck[i]);
      if (v > best) {
        best = v;
        p = i;
      }
    }
    ipiv[k] = p + 1;
    if (is_zero(ck[p])) {
      if (*info == 0) *info = k + 1;
    } else {
      if (p != k) {
        for (int64_t j = 0; j < n; ++j) {
          cf* c = a + j * lda;
          const cf t = c[k];
          c[k] = c[p];
          c[p] = t;
        }
      }
      const cf d = ck[k];
      if (sfmin < measure(d)) {
        const cf r = recip(d);
        for (int64_t i = k + 1; i < m; ++i) ck[i] = cmul<P>(ck[i], r);
      } else {
        for (int64_t i = k + 1; i < m; ++i)
          ck[i] = (P::spdiv && !Fixed) ? div_single<P>(ck[i], d) : div_double(ck[i], d);
      }
    }
    for (int64_t j = k + 1; j < n; ++j) {
      cf* cj = a + j * lda;
      const cf u = cj[k];
      for (int64_t i = k + 1; i < m; ++i) {
        const cf t = cmul<P>(ck[i], u);
        cj[i] = {cj[i].re - t.re, cj[i].im - t.im};
      }
    }
  }
}

template <class P>
inline void cgetrf_small(const int64_t* m_, const int64_t* n_, float* af, const int64_t* lda_,
                         int64_t* ipiv, int64_t* info) {
  const int64_t m = *m_, n = *n_, lda = *lda_;
  cf* a = reinterpret_cast<cf*>(af);
  if (m == 1 && n == 1) {
    ipiv[0] = 1;
    *info = is_zero(a[0]) ? 1 : 0;
    return;
  }
  if (m == n && m >= 2 && m <= 7)
    general<P, true>(m, n, a, lda, ipiv, info);
  else
    general<P, false>(m, n, a, lda, ipiv, info);
}

}  // namespace lu_small_c
QVN_TARGET_NS_END

#define QVN_CGETRF_SMALL_MEMBER(name, policy)                                                 \
  void name(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, int64_t* ipiv, \
            int64_t* info) {                                                                 \
    lu_small_c::cgetrf_small<policy>(m, n, a, lda, ipiv, info);                              \
  }
