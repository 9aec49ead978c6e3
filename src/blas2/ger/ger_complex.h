// Body of the complex rank-1 updates (CGERC, CGERU, ZGERC, ZGERU), one
// template instantiated per target with its vector type and a policy:
//
//   mult    how the column multiplier t = alpha*y(j) (or alpha*conj(y(j)))
//           is rounded: mult_plain, every product and sum on its own;
//           mult_fused, the two products with y_im rounded on their own and
//           those with y_re fused into the sums; mult_fused_zc, the double
//           conjugated form whose imaginary part fuses a_re*(-y_im) and
//           rounds a_im*y_re.
//   form    how each element of the own loops is updated (A + p, p = t*x):
//           form_plain (every product and sum rounded), form_xsplit (the
//           products with x_re fused, those with x_im rounded), form_tsplit
//           (the products with t_re fused, those with t_im rounded).
//   kernel  the complex AXPY of the target, used for every column when x is
//           contiguous; null for the members that always loop by themselves.
//
// A column whose y element is zero (both parts compare equal to 0) is left
// untouched, and so, on the kernel path, is a column whose t is zero; the
// own loops add a zero t*x like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "blas2/ger/ger.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ger {

enum cmult { mult_plain, mult_fused, mult_fused_zc };
enum cform { form_plain, form_xsplit, form_tsplit };

// One fused multiply-add on scalars (FMA targets only).
QVN_SIMD_INLINE float fmas(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
QVN_SIMD_INLINE double fmas(double a, double b, double c) { return __builtin_fma(a, b, c); }

template <class T>
using caxpy_fn = void(const int64_t*, const T*, const T*, const int64_t*, T*, const int64_t*);

template <cmult Mult, bool Conj, class T>
QVN_SIMD_INLINE void multiplier(T* t, T ar, T ai, T yr, T yi) {
  if constexpr (Mult == mult_plain) {
    const T yc = Conj ? -yi : yi;
    t[0] = yr * ar - yc * ai;
    t[1] = yr * ai + yc * ar;
  } else if constexpr (Mult == mult_fused || !Conj) {
    const T yc = Conj ? -yi : yi;
    const T q_re = yc * ai, q_im = yc * ar;
    t[0] = fmas(yr, ar, -q_re);
    t[1] = fmas(yr, ai, q_im);
  } else {
    const T q_im = ai * yr;
    t[0] = fmas(ar, yr, ai * yi);
    t[1] = fmas(ar, -yi, q_im);
  }
}

// One element: A := A + t*x in the form F.
template <cform F, class T>
QVN_SIMD_INLINE void elem(T* ap, const T* xp, const T* t) {
  const T xr = simd::ld(xp), xi = simd::ld(xp + 1);
  const T tr = t[0], ti = t[1];
  T pr, pi;
  if constexpr (F == form_plain) {
    pr = tr * xr - ti * xi;
    pi = tr * xi + ti * xr;
  } else if constexpr (F == form_xsplit) {
    pr = fmas(xr, tr, -(xi * ti));
    pi = fmas(xr, ti, xi * tr);
  } else {
    pr = fmas(xr, tr, -(ti * xi));
    pi = fmas(xi, tr, ti * xr);
  }
  simd::st(ap, simd::ld(ap) + pr);
  simd::st(ap + 1, simd::ld(ap + 1) + pi);
}

// The same on a vector of lanes/2 complex elements; tv = (tr, ti, tr, ti, ..),
// tr, ti broadcasts.
template <cform F, class V>
QVN_SIMD_INLINE V prod(V xv, V tv, V tr, V ti) {
  if constexpr (F == form_plain) {
    return simd::addsub(simd::mul(tr, xv), simd::mul(ti, simd::swap_pairs(xv)));
  } else if constexpr (F == form_xsplit) {
    return simd::fmaddsub(simd::dup_re(xv), tv, simd::mul(simd::dup_im(xv), simd::swap_pairs(tv)));
  } else {
    return simd::fmaddsub(xv, tr, simd::mul(ti, simd::swap_pairs(xv)));
  }
}

// G columns c[k] (each with its multiplier t + 2k) over `rows` rows of a
// contiguous x: vectors of lanes/2 rows, then the last rows one at a time.
template <class V, cform F, int G>
QVN_OUT_OF_LINE void own_columns(int64_t rows, const typename V::elem* x, typename V::elem* const* c,
                                 const typename V::elem* t) {
  using T = typename V::elem;
  constexpr int W = V::lanes / 2;
  V tv[G], tr[G], ti[G];
  for (int k = 0; k < G; ++k) {
    tv[k] = simd::broadcast_pair<V>(t[2 * k], t[2 * k + 1]);
    tr[k] = simd::broadcast<V>(t[2 * k]);
    ti[k] = simd::broadcast<V>(t[2 * k + 1]);
  }
  int64_t i = 0;
  for (; i + 2 * W <= rows; i += 2 * W) {
    const V x0 = simd::loadu<V>(x + 2 * i), x1 = simd::loadu<V>(x + 2 * i + 2 * W);
    for (int k = 0; k < G; ++k) {
      T* p = c[k] + 2 * i;
      simd::storeu(p, simd::add(simd::loadu<V>(p), prod<F>(x0, tv[k], tr[k], ti[k])));
      simd::storeu(p + 2 * W, simd::add(simd::loadu<V>(p + 2 * W), prod<F>(x1, tv[k], tr[k], ti[k])));
    }
  }
  for (; i + W <= rows; i += W) {
    const V x0 = simd::loadu<V>(x + 2 * i);
    for (int k = 0; k < G; ++k) {
      T* p = c[k] + 2 * i;
      simd::storeu(p, simd::add(simd::loadu<V>(p), prod<F>(x0, tv[k], tr[k], ti[k])));
    }
  }
  for (; i < rows; ++i)
    for (int k = 0; k < G; ++k) elem<F>(c[k] + 2 * i, x + 2 * i, t + 2 * k);
}

// lanes/2 complex elements of x from p with increment inc (in complex
// elements), read in place: only those elements are touched.
template <class V>
QVN_SIMD_INLINE V load_cstrided(const typename V::elem* p, int64_t inc);
template <>
QVN_SIMD_INLINE simd::f32x4 load_cstrided<simd::f32x4>(const float* p, int64_t inc) {
  return simd::load_c2(p, p + 2 * inc);
}
template <>
QVN_SIMD_INLINE simd::f64x2 load_cstrided<simd::f64x2>(const double* p, int64_t) {
  return simd::loadu<simd::f64x2>(p);
}
#ifdef __AVX__
template <>
QVN_SIMD_INLINE simd::f32x8 load_cstrided<simd::f32x8>(const float* p, int64_t inc) {
  return {_mm256_set_m128(simd::load_c2(p + 4 * inc, p + 6 * inc).v, simd::load_c2(p, p + 2 * inc).v)};
}
template <>
QVN_SIMD_INLINE simd::f64x4 load_cstrided<simd::f64x4>(const double* p, int64_t inc) {
  return {_mm256_set_m128d(_mm_loadu_pd(p + 2 * inc), _mm_loadu_pd(p))};
}
#endif
#ifdef __AVX512F__
// Element by element rather than by hardware gathers, which are slow on
// several processors of this target.
template <>
QVN_SIMD_INLINE simd::f32x16 load_cstrided<simd::f32x16>(const float* p, int64_t inc) {
  const __m256d lo = _mm256_castps_pd(load_cstrided<simd::f32x8>(p, inc).v);
  const __m256d hi = _mm256_castps_pd(load_cstrided<simd::f32x8>(p + 8 * inc, inc).v);
  return {_mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1))};
}
template <>
QVN_SIMD_INLINE simd::f64x8 load_cstrided<simd::f64x8>(const double* p, int64_t inc) {
  const __m512d lo = _mm512_castpd256_pd512(_mm256_set_m128d(_mm_loadu_pd(p + 2 * inc), _mm_loadu_pd(p)));
  return {_mm512_insertf64x4(lo, _mm256_set_m128d(_mm_loadu_pd(p + 6 * inc), _mm_loadu_pd(p + 4 * inc)), 1)};
}
#endif

// One column over rows of an x with any increment (x0 at logical element 0):
// vectors of lanes/2 rows with x fetched in place, then single rows.
template <class V, cform F>
QVN_OUT_OF_LINE void own_strided(int64_t rows, const typename V::elem* x0, int64_t inc, typename V::elem* c,
                                 const typename V::elem* t) {
  constexpr int W = V::lanes / 2;
  const V tv = simd::broadcast_pair<V>(t[0], t[1]);
  const V tr = simd::broadcast<V>(t[0]), ti = simd::broadcast<V>(t[1]);
  int64_t i = 0;
  for (; i + W <= rows; i += W) {
    const V xv = load_cstrided<V>(x0 + 2 * i * inc, inc);
    simd::storeu(c + 2 * i, simd::add(simd::loadu<V>(c + 2 * i), prod<F>(xv, tv, tr, ti)));
  }
  for (; i < rows; ++i) elem<F>(c + 2 * i, x0 + 2 * i * inc, t);
}

inline constexpr int64_t cunit_inc = 1;

// Kernel: the AXPY member that updates a column when x has unit increment, or
// nullptr for the member's own loops (a null pointer value of the function
// type would not do: sanitiser builds cannot test it at compile time).
// Group4: with unit increments of x and y, four columns whose y elements are
// all non-zero share one pass over x (the def and reproducible members).
template <class V, cmult Mult, cform F, bool Conj, auto Kernel, bool Group4>
void cger(QVN_GER_PARAMS(typename V::elem)) {
  using T = typename V::elem;
  const int64_t M = *m;
  if (M == 0) return;
  const int64_t N = *n;
  if (N == 0) return;
  const T ar = alpha[0], ai = alpha[1];
  if (ar == T(0) && ai == T(0)) return;
  if (M < 0 || N < 0) return;
  const int64_t ix = *incx, iy = *incy, ld = *lda;
  const T* y0 = y + 2 * simd::blas_start(N, iy);
  T t[8];
  auto nonzero = [&](int64_t j) {
    const T* yp = y0 + 2 * j * iy;
    return !(simd::ld(yp) == T(0) && simd::ld(yp + 1) == T(0));
  };
  auto mult = [&](int64_t j, T* tj) {
    const T* yp = y0 + 2 * j * iy;
    multiplier<Mult, Conj>(tj, ar, ai, simd::ld(yp), simd::ld(yp + 1));
  };
  if constexpr (!std::is_same_v<decltype(Kernel), std::nullptr_t>) {
    if (ix == 1) {
      for (int64_t j = 0; j < N; ++j) {
        if (!nonzero(j)) continue;
        mult(j, t);
        Kernel(m, t, x, incx, a + 2 * j * ld, &cunit_inc);
      }
      return;
    }
  }
  int64_t j = 0;
  if (Group4 && ix == 1 && iy == 1) {
    for (; j + 4 <= N; j += 4) {
      if (nonzero(j) && nonzero(j + 1) && nonzero(j + 2) && nonzero(j + 3)) {
        T* c[4];
        for (int k = 0; k < 4; ++k) mult(j + k, t + 2 * k), c[k] = a + 2 * (j + k) * ld;
        own_columns<V, F, 4>(M, x, c, t);
        continue;
      }
      for (int k = 0; k < 4; ++k) {
        if (!nonzero(j + k)) continue;
        mult(j + k, t);
        T* c = a + 2 * (j + k) * ld;
        own_columns<V, F, 1>(M, x, &c, t);
      }
    }
  }
  const T* x0 = x + 2 * simd::blas_start(M, ix);
  for (; j < N; ++j) {
    if (!nonzero(j)) continue;
    mult(j, t);
    T* c = a + 2 * j * ld;
    if (ix == 1)
      own_columns<V, F, 1>(M, x, &c, t);
    else
      own_strided<V, F>(M, x0, ix, c, t);
  }
}

}  // namespace ger
QVN_TARGET_NS_END
