// The SSYR2 body shared by every member, instantiated per target with a road
// policy that fixes the vector type, the rounding form of each segment and how
// the rows of a segment are split between vector steps and single rows.
//
// The work (0-based; t1 = fl(alpha*y(j)), t2 = fl(alpha*x(j)); column j is
// active when x(j) or y(j) is not zero, a NaN counting as not zero):
// - unit strides: columns in pairs (q, q+1). Both active: one pass over the
//   rows they share (upper 0..q, lower q+1..n-1) updates both, then the
//   element only one of them has (upper A(q+1,q+1), lower A(q,q)) alone.
//   One active: that column alone. n odd: the last column alone (upper), or
//   only A(n-1,n-1) (lower), in the road's diagonal form.
// - other strides: every active column alone, its rows in the triangle.
//
// Element forms (fma: one rounding; other operations rounded one by one):
//   x_first   fma(y(i), t2, fma(x(i), t1, A))
//   y_first   fma(x(i), t1, fma(y(i), t2, A))
//   prod_first  A + (x(i)*t1 + y(i)*t2)
//   a_first   (A + x(i)*t1) + y(i)*t2
// and for A(n-1,n-1) alone:
//   dbl_alpha      fma(x*y, 2*alpha, A)
//   dbl_x          fma(alpha*y, 2*x, A)
//   dbl_alpha_prod A + ((2*alpha)*x)*y
//   dbl_x_prod     A + ((2*x)*y)*alpha
#pragma once

#include <cstdint>

#include "blas2/syr2/syr2.h"
#include "simd/ops_sgemv.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace syr2 {

enum uform { x_first, y_first, prod_first, a_first };
enum dform { dbl_alpha, dbl_x, dbl_alpha_prod, dbl_x_prod };
// How a strided column's vector steps fetch x and y: not at all (every row
// single), element by element into a vector, or by hardware gathers.
enum strided_fetch { fetch_none, fetch_lanes, fetch_gather };

// One fused multiply-add on scalars (FMA targets only).
QVN_SIMD_INLINE float fmas(float a, float b, float c) { return __builtin_fmaf(a, b, c); }

template <uform F>
QVN_SIMD_INLINE float upd(float a, float x, float y, float t1, float t2) {
  if constexpr (F == x_first)
    return fmas(y, t2, fmas(x, t1, a));
  else if constexpr (F == y_first)
    return fmas(x, t1, fmas(y, t2, a));
  else if constexpr (F == prod_first)
    return a + (x * t1 + y * t2);
  else
    return (a + x * t1) + y * t2;
}

template <uform F, class V>
QVN_SIMD_INLINE V updv(V a, V x, V y, V t1, V t2) {
  if constexpr (F == x_first)
    return simd::fma(y, t2, simd::fma(x, t1, a));
  else if constexpr (F == y_first)
    return simd::fma(x, t1, simd::fma(y, t2, a));
  else if constexpr (F == prod_first)
    return simd::add(a, simd::add(simd::mul(x, t1), simd::mul(y, t2)));
  else
    return simd::add(simd::add(a, simd::mul(x, t1)), simd::mul(y, t2));
}

template <dform F>
QVN_SIMD_INLINE float diag(float a, float x, float y, float alpha) {
  if constexpr (F == dbl_alpha)
    return fmas(x * y, 2.0f * alpha, a);
  else if constexpr (F == dbl_x)
    return fmas(alpha * y, 2.0f * x, a);
  else if constexpr (F == dbl_alpha_prod)
    return a + ((2.0f * alpha) * x) * y;
  else
    return a + ((2.0f * x) * y) * alpha;
}

// Rows [head, head + vec) of a segment go in vector steps, the others one by
// one (or, on roads with masked steps, the rows after them by one masked
// step per vector).
struct split {
  int64_t head, vec;
};

// No peel: whole steps of W rows from the first row.
template <int W>
QVN_SIMD_INLINE split steps(int64_t r) {
  return {0, r / W * W};
}

// Rows of a peel bringing the element at p to a B-byte boundary, or -1 when
// p is not even on a 4-byte one.
template <int B>
QVN_SIMD_INLINE int64_t peel(const float* p) {
  const uintptr_t e = reinterpret_cast<uintptr_t>(p);
  if (e % 4 != 0) return -1;
  return static_cast<int64_t>((B - e % B) % B / 4);
}

// k elements (k at most one vector) from p with increment inc into the
// leading lanes, the others 0; nothing else is read.
template <strided_fetch F, class V>
QVN_SIMD_INLINE V fetch_rows(const float* p, int64_t inc, int64_t k) {
#ifdef __AVX512F__
  if constexpr (F == fetch_gather) return simd::gather16(p, inc, k);
#endif
  return simd::load_strided<V>(p, inc, k);
}

// ---- segments -------------------------------------------------------------------

// The rows [i0, i1) of G columns c[k] with their terms, x and y
// contiguous, in vector steps of form F.
template <class V, uform F, int G>
QVN_SIMD_INLINE void vec_rows(int64_t i0, int64_t i1, const float* x, const float* y, float* const* c,
                              const V* t1, const V* t2) {
  constexpr int W = V::lanes;
  for (int64_t i = i0; i < i1; i += W) {
    const V xv = simd::loadu<V>(x + i), yv = simd::loadu<V>(y + i);
    for (int k = 0; k < G; ++k)
      simd::storeu(c[k] + i, updv<F>(simd::loadu<V>(c[k] + i), xv, yv, t1[k], t2[k]));
  }
}

template <uform F, int G>
QVN_SIMD_INLINE void scalar_rows(int64_t i0, int64_t i1, const float* x, const float* y, float* const* c,
                                 const float* t1, const float* t2) {
  for (int64_t i = i0; i < i1; ++i) {
    const float xi = simd::ld(x + i), yi = simd::ld(y + i);
    for (int k = 0; k < G; ++k) simd::st(c[k] + i, upd<F>(simd::ld(c[k] + i), xi, yi, t1[k], t2[k]));
  }
}

// One segment of r rows of G columns (a pair pass or a single column), split
// by sp: vector steps in form FV, single rows in form FS, or a masked last
// step in form FV when the road has masked steps.
template <class R, uform FV, uform FS, int G>
QVN_OUT_OF_LINE void segment(int64_t r, split sp, const float* x, const float* y, float* const* c,
                             const float* t1, const float* t2) {
  using V = typename R::V;
  V t1v[G], t2v[G];
  for (int k = 0; k < G; ++k) t1v[k] = simd::broadcast<V>(t1[k]), t2v[k] = simd::broadcast<V>(t2[k]);
  const int64_t e = sp.head + sp.vec;
  scalar_rows<FS, G>(0, sp.head, x, y, c, t1, t2);
  vec_rows<V, FV, G>(sp.head, e, x, y, c, t1v, t2v);
  if constexpr (R::masked) {
    for (int64_t i = e; i < r; i += V::lanes) {
      const int64_t k = r - i < V::lanes ? r - i : V::lanes;
      const V xv = simd::load_partial<V>(x + i, k), yv = simd::load_partial<V>(y + i, k);
      for (int g = 0; g < G; ++g)
        simd::store_partial(c[g] + i, updv<FV>(simd::load_partial<V>(c[g] + i, k), xv, yv, t1v[g], t2v[g]),
                            k);
    }
  } else {
    scalar_rows<FS, G>(e, r, x, y, c, t1, t2);
  }
}

// A column of the strided road: r rows from its first updated element c,
// x and y from their elements of the same row with their increments.
template <class R>
QVN_OUT_OF_LINE void strided(int64_t r, const float* x, int64_t ix, const float* y, int64_t iy, float* c,
                             float t1, float t2) {
  using V = typename R::V;
  constexpr int W = V::lanes;
  const split sp = R::strided_split(r, c);
  const int64_t e = R::fetch == fetch_none ? 0 : sp.head + sp.vec;
  const int64_t h = R::fetch == fetch_none ? r : sp.head;
  for (int64_t i = 0; i < h; ++i)
    simd::st(c + i,
             upd<R::strided_scalar>(simd::ld(c + i), simd::ld(x + i * ix), simd::ld(y + i * iy), t1, t2));
  if constexpr (R::fetch != fetch_none) {
    const V t1v = simd::broadcast<V>(t1), t2v = simd::broadcast<V>(t2);
    constexpr auto fetch = &fetch_rows<R::fetch, V>;
    for (int64_t i = sp.head; i < e; i += W) {
      const V xv = fetch(x + i * ix, ix, W), yv = fetch(y + i * iy, iy, W);
      simd::storeu(c + i, updv<R::strided_vec>(simd::loadu<V>(c + i), xv, yv, t1v, t2v));
    }
    if constexpr (R::masked) {
      for (int64_t i = e; i < r; i += W) {
        const int64_t k = r - i < W ? r - i : W;
        const V xv = fetch(x + i * ix, ix, k), yv = fetch(y + i * iy, iy, k);
        simd::store_partial(c + i, updv<R::strided_vec>(simd::load_partial<V>(c + i, k), xv, yv, t1v, t2v),
                            k);
      }
      return;
    }
    for (int64_t i = e; i < r; ++i)
      simd::st(c + i,
               upd<R::strided_scalar>(simd::ld(c + i), simd::ld(x + i * ix), simd::ld(y + i * iy), t1, t2));
  }
}

template <class R>
QVN_SIMD_INLINE void single(int64_t r, const float* x, const float* y, float* c, float t1, float t2) {
  segment<R, R::single_form, R::single_form, 1>(r, R::single_split(r, c), x, y, &c, &t1, &t2);
}

// ---- the routine --------------------------------------------------------------

template <class R>
void run(QVN_SSYR2_PARAMS) {
  (void)uplo_len;
  const int64_t N = *n;
  const float al = *alpha;
  if (N <= 0 || al == 0.0f) return;
  const bool upper = uplo[0] == 'U' || uplo[0] == 'u';
  const int64_t ix = *incx, iy = *incy, ld = *lda;

  if (ix != 1 || iy != 1) {
    const float* x0 = x + simd::blas_start(N, ix);
    const float* y0 = y + simd::blas_start(N, iy);
    for (int64_t j = 0; j < N; ++j) {
      const float xj = simd::ld(x0 + j * ix), yj = simd::ld(y0 + j * iy);
      if (!(xj != 0.0f || yj != 0.0f)) continue;
      const float t1 = al * yj, t2 = al * xj;
      if (upper)
        strided<R>(j + 1, x0, ix, y0, iy, a + j * ld, t1, t2);
      else
        strided<R>(N - j, x0 + j * ix, ix, y0 + j * iy, iy, a + j + j * ld, t1, t2);
    }
    return;
  }

  for (int64_t q = 0; q + 1 < N; q += 2) {
    const float x0 = simd::ld(x + q), y0 = simd::ld(y + q);
    const float x1 = simd::ld(x + q + 1), y1 = simd::ld(y + q + 1);
    const bool act0 = x0 != 0.0f || y0 != 0.0f, act1 = x1 != 0.0f || y1 != 0.0f;
    float* c0 = a + q * ld;
    float* c1 = a + (q + 1) * ld;
    const float t1[2] = {al * y0, al * y1}, t2[2] = {al * x0, al * x1};
    if (act0 && act1) {
      if (upper) {
        const int64_t r = q + 1;
        float* c[2] = {c0, c1};
        segment<R, R::pair_vec, R::pair_scalar, 2>(r, R::pair_split(r, c0), x, y, c, t1, t2);
        float* e = c1 + q + 1;
        simd::st(e, upd<R::sep_form>(simd::ld(e), x1, y1, t1[1], t2[1]));
      } else {
        const int64_t r = N - q - 1;
        float* c[2] = {c0 + q + 1, c1 + q + 1};
        segment<R, R::pair_vec, R::pair_scalar, 2>(r, R::pair_split(r, c[1]), x + q + 1, y + q + 1, c, t1,
                                                   t2);
        float* e = c0 + q;
        simd::st(e, upd<R::sep_form>(simd::ld(e), x0, y0, t1[0], t2[0]));
      }
    } else if (act0) {
      if (upper)
        single<R>(q + 1, x, y, c0, t1[0], t2[0]);
      else
        single<R>(N - q, x + q, y + q, c0 + q, t1[0], t2[0]);
    } else if (act1) {
      if (upper)
        single<R>(q + 2, x, y, c1, t1[1], t2[1]);
      else
        single<R>(N - q - 1, x + q + 1, y + q + 1, c1 + q + 1, t1[1], t2[1]);
    }
  }
  if (N % 2 == 1) {
    const int64_t j = N - 1;
    const float xj = simd::ld(x + j), yj = simd::ld(y + j);
    if (!(xj != 0.0f || yj != 0.0f)) return;
    if (upper) {
      single<R>(N, x, y, a + j * ld, al * yj, al * xj);
    } else {
      float* e = a + j + j * ld;
      simd::st(e, diag<R::diag_form>(simd::ld(e), xj, yj, al));
    }
  }
}

// ---- roads ------------------------------------------------------------------

// The roads without fused multiply-add: pair passes products-first, the
// separate element and single columns A-first, strided columns
// products-first; the grouping of rows never changes a value there.
template <class V_, dform Diag, strided_fetch Fetch>
struct unfused_road {
  using V = V_;
  static constexpr bool masked = false;
  static constexpr uform pair_vec = prod_first, pair_scalar = prod_first;
  static constexpr uform sep_form = a_first, single_form = a_first;
  static constexpr uform strided_vec = prod_first, strided_scalar = prod_first;
  static constexpr dform diag_form = Diag;
  static constexpr strided_fetch fetch = Fetch;
  static split pair_split(int64_t r, const float*) { return steps<V::lanes>(r); }
  static split single_split(int64_t r, const float*) { return steps<V::lanes>(r); }
  static split strided_split(int64_t r, const float*) { return steps<V::lanes>(r); }
};

}  // namespace syr2
QVN_TARGET_NS_END
