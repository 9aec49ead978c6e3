// Complex single arithmetic of the mc CTRSM kernels on 128-bit registers:
// a register holds two complex elements (rows i and i+1 of one column), or
// one in its low half for the one-row steps. Every operation is the one the
// scalar formulas fix, lane by lane, so the two-row and the one-row steps
// give the same bits.
//
// For files compiled for the mc target; everything lands in its namespace.
#pragma once

#include <pmmintrin.h>

#include <cstdint>

#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace ctrsm_sse3 {

// A complex factor with its real part in every lane and its imaginary part
// in every lane.
struct splat {
  __m128 re, im;
};
inline splat make_splat(float re, float im) { return {_mm_set1_ps(re), _mm_set1_ps(im)}; }

// f*x: the real splat times x, the imaginary splat times x with its halves
// exchanged, combined by one add-subtract (subtract in the real lanes).
inline __m128 cmul(const splat& f, __m128 x) {
  const __m128 sw = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_addsub_ps(_mm_mul_ps(f.re, x), _mm_mul_ps(f.im, sw));
}
// t - f*x, the product rounded first.
inline __m128 csub(__m128 t, const splat& f, __m128 x) { return _mm_sub_ps(t, cmul(f, x)); }

// A divisor widened to double: (dr, dr), (di, di) and |d|^2 in both lanes.
struct ddiv {
  __m128d re, im, q;
};
inline ddiv make_ddiv(float re, float im) {
  const double dr = re, di = im;
  const double q = dr * dr + di * di;
  return {_mm_set1_pd(dr), _mm_set1_pd(di), _mm_set1_pd(q)};
}
// t / d for one complex element held in double: the numerator t*conj(d) by
// one double add-subtract, then one quotient per part.
inline __m128d cdiv_pd(__m128d t, const ddiv& d) {
  const __m128d sw = _mm_shuffle_pd(t, t, 1);
  __m128d s = _mm_addsub_pd(_mm_mul_pd(d.re, sw), _mm_mul_pd(d.im, t));
  s = _mm_shuffle_pd(s, s, 1);
  return _mm_div_pd(s, d.q);
}
// t / d for the low element (R = 1) or both elements (R = 2) of t.
template <int R>
inline __m128 cdiv(__m128 t, const ddiv& d) {
  const __m128 lo = _mm_cvtpd_ps(cdiv_pd(_mm_cvtps_pd(t), d));
  if constexpr (R == 1) {
    return lo;
  } else {
    const __m128 hi = _mm_cvtpd_ps(cdiv_pd(_mm_cvtps_pd(_mm_movehl_ps(t, t)), d));
    return _mm_movelh_ps(lo, hi);
  }
}
// (1 + 0i) / d formed in double and rounded to single.
inline splat recip(float re, float im) {
  const double dr = re, di = im;
  const double q = dr * dr + di * di;
  const double one = 1.0, zero = 0.0;
  const float rr = static_cast<float>((one * dr + zero * di) / q);
  const float ri = static_cast<float>((zero * dr - one * di) / q);
  return make_splat(rr, ri);
}

// Loads and stores of R rows of one column (8 bytes per complex element).
template <int R>
inline __m128 load(const float* p) {
  if constexpr (R == 2) return _mm_loadu_ps(p);
  else return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
}
template <int R>
inline void store(float* p, __m128 v) {
  if constexpr (R == 2) _mm_storeu_ps(p, v);
  else _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
}

// Splits rows 0 .. m-1 into a peeled row, two-row steps and a last row, as
// decided by the address of the deciding column's first element: not on 8
// bytes, or too few rows, sends every row to the one-row step; 8 past a
// 16-byte boundary peels row 0. one(i) and two(i) handle rows from i.
template <class One, class Two>
inline void row_split(int64_t m, const float* decide, One&& one, Two&& two) {
  const uintptr_t ad = reinterpret_cast<uintptr_t>(decide);
  const int64_t p = (ad & 15) != 0 ? 1 : 0;
  if (m < 2 || (ad & 7) != 0 || m < p + 2) {
    for (int64_t i = 0; i < m; ++i) one(i);
    return;
  }
  if (p) one(0);
  const int64_t r = m - ((m - p) & 1);
  for (int64_t i = p; i < r; i += 2) two(i);
  if (r < m) one(m - 1);
}

// Column operations over m rows (complex elements, float pointers):
// x := f*x, and y := y - f*x.
inline void col_scale(float* x, int64_t m, const splat& f) {
  int64_t i = 0;
  for (; i + 2 <= m; i += 2) store<2>(x + 2 * i, cmul(f, load<2>(x + 2 * i)));
  if (i < m) store<1>(x + 2 * i, cmul(f, load<1>(x + 2 * i)));
}
inline void col_update(float* y, const float* x, int64_t m, const splat& f) {
  int64_t i = 0;
  for (; i + 2 <= m; i += 2)
    store<2>(y + 2 * i, csub(load<2>(y + 2 * i), f, load<2>(x + 2 * i)));
  if (i < m) store<1>(y + 2 * i, csub(load<1>(y + 2 * i), f, load<1>(x + 2 * i)));
}

}  // namespace ctrsm_sse3
QVN_TARGET_NS_END
