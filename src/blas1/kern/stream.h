// Element-wise level-1 kernels: copies, swaps and scalings, as templates over
// a vector type of the including CPU target.
//
// These kernels compute every element on its own, so blocking, peeling and
// the direction of a walk never change a result; only the order of repeated
// visits to one element does (a zero increment), and the strided paths keep
// the plain sequential order i = 0 .. n-1 for that. Nothing outside the n
// elements is read or written: the ends are moved with masked (or buffered)
// partial moves.
//
// Include only from files compiled for a CPU target.
#pragma once

#include <cstdint>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace l1k {

using namespace simd;

// A complex element moved as one unit.
struct c8 { float re, im; };
struct c16 { double re, im; };

// True for the increment pairs whose elements pair up as two forward walks
// from the given addresses: (1, 1), and (-1, -1), which visits the same pairs
// backwards. Compared one by one: the product of two increments may overflow.
inline bool unit_pair(int64_t incx, int64_t incy) {
  return (incx == 1 && incy == 1) || (incx == -1 && incy == -1);
}

// ---- unit-stride streams --------------------------------------------------

// dst[i] = op(src[i]) for n contiguous elements of V::elem; src may equal dst.
// G elements form one item (2 for complex data): a masked first move brings
// dst to a vector boundary when dst lies on an item boundary, full vectors
// follow four at a time, one masked move ends.
template <class V, int G, class Op>
inline void transform_unit(int64_t n, const typename V::elem* src, typename V::elem* dst, Op op) {
  using E = typename V::elem;
  constexpr int W = V::lanes;
  constexpr uintptr_t VB = W * sizeof(E);
  int64_t i = 0;
  const uintptr_t od = reinterpret_cast<uintptr_t>(dst) % VB;
  if (od != 0 && od % (G * sizeof(E)) == 0) {
    i = imin(static_cast<int64_t>((VB - od) / sizeof(E)), n);
    store_partial(dst, op(load_partial<V>(src, i)), i);
  }
  for (; i + 4 * W <= n; i += 4 * W) {
    V a = loadu<V>(src + i), b = loadu<V>(src + i + W);
    V c = loadu<V>(src + i + 2 * W), d = loadu<V>(src + i + 3 * W);
    storeu(dst + i, op(a));
    storeu(dst + i + W, op(b));
    storeu(dst + i + 2 * W, op(c));
    storeu(dst + i + 3 * W, op(d));
  }
  for (; i + W <= n; i += W) storeu(dst + i, op(loadu<V>(src + i)));
  if (i < n) store_partial(dst + i, op(load_partial<V>(src + i, n - i)), n - i);
}

// Exchanges n contiguous elements of x and y (x may equal y: every block is
// loaded from both before it is stored to either).
template <class V>
inline void swap_unit(int64_t n, typename V::elem* x, typename V::elem* y) {
  using E = typename V::elem;
  constexpr int W = V::lanes;
  constexpr uintptr_t VB = W * sizeof(E);
  int64_t i = 0;
  const uintptr_t oy = reinterpret_cast<uintptr_t>(y) % VB;
  if (oy != 0 && oy % sizeof(E) == 0) {
    i = imin(static_cast<int64_t>((VB - oy) / sizeof(E)), n);
    V a = load_partial<V>(x, i), b = load_partial<V>(y, i);
    store_partial(y, a, i);
    store_partial(x, b, i);
  }
  for (; i + 2 * W <= n; i += 2 * W) {
    V a0 = loadu<V>(x + i), a1 = loadu<V>(x + i + W);
    V b0 = loadu<V>(y + i), b1 = loadu<V>(y + i + W);
    storeu(y + i, a0);
    storeu(y + i + W, a1);
    storeu(x + i, b0);
    storeu(x + i + W, b1);
  }
  if (i + W <= n) {
    V a = loadu<V>(x + i), b = loadu<V>(y + i);
    storeu(y + i, a);
    storeu(x + i, b);
    i += W;
  }
  if (i < n) {
    V a = load_partial<V>(x + i, n - i), b = load_partial<V>(y + i, n - i);
    store_partial(y + i, a, n - i);
    store_partial(x + i, b, n - i);
  }
}

// ---- strided walks (logical order i = 0 .. n-1) ----------------------------

template <class T>
inline void copy_strided(int64_t n, const T* x, int64_t incx, T* y, int64_t incy) {
  int64_t ix = blas_start(n, incx), iy = blas_start(n, incy);
  for (int64_t i = 0; i < n; ++i, ix += incx, iy += incy) st(y + iy, ld(x + ix));
}

template <class T>
inline void swap_strided(int64_t n, T* x, int64_t incx, T* y, int64_t incy) {
  int64_t ix = blas_start(n, incx), iy = blas_start(n, incy);
  for (int64_t i = 0; i < n; ++i, ix += incx, iy += incy) {
    T a = ld(x + ix), b = ld(y + iy);
    st(x + ix, b);
    st(y + iy, a);
  }
}

// x[i] = op(x[i]) in logical order, each element stored before the next is
// loaded (a zero increment applies op n times to element 0).
template <class T, class Op>
inline void map_strided(int64_t n, T* x, int64_t incx, Op op) {
  int64_t ix = blas_start(n, incx);
  for (int64_t i = 0; i < n; ++i, ix += incx) st(x + ix, op(ld(x + ix)));
}

// ---- members ----------------------------------------------------------------

// Copy of real elements. Above string_bytes bytes a unit-stride copy is left
// to the C library's block move, which runs at memory bandwidth.
template <class V>
inline void copy_member(const int64_t* n, const typename V::elem* x, const int64_t* incx,
                        typename V::elem* y, const int64_t* incy, int64_t string_bytes) {
  using E = typename V::elem;
  const int64_t nn = *n;
  if (nn <= 0) return;
  if (unit_pair(*incx, *incy)) {
    if (nn > string_bytes / static_cast<int64_t>(sizeof(E)))
      __builtin_memcpy(y, x, static_cast<size_t>(nn) * sizeof(E));
    else
      transform_unit<V, 1>(nn, x, y, [](V v) { return v; });
    return;
  }
  copy_strided(nn, x, *incx, y, *incy);
}

// Copy of complex elements: a unit-stride pair goes to the real member of the
// same target as 2n reals; other increments move whole complex units.
template <class Unit, class E>
inline void complex_copy_member(const int64_t* n, const E* x, const int64_t* incx, E* y,
                                const int64_t* incy,
                                void (*real)(const int64_t*, const E*, const int64_t*, E*,
                                             const int64_t*)) {
  const int64_t nn = *n;
  if (nn <= 0) return;
  if (*incx == 1 && *incy == 1) {
    const int64_t m = 2 * nn, one = 1;
    real(&m, x, &one, y, &one);
    return;
  }
  copy_strided(nn, reinterpret_cast<const Unit*>(x), *incx, reinterpret_cast<Unit*>(y), *incy);
}

template <class V>
inline void swap_member(const int64_t* n, typename V::elem* x, const int64_t* incx,
                        typename V::elem* y, const int64_t* incy) {
  const int64_t nn = *n;
  if (nn <= 0) return;
  if (unit_pair(*incx, *incy))
    swap_unit<V>(nn, x, y);
  else
    swap_strided(nn, x, *incx, y, *incy);
}

// Swap of complex single elements: matching unit increments go to the real
// member of the same target as 2n floats (with the same increments).
inline void complex_swap_member(const int64_t* n, float* x, const int64_t* incx, float* y,
                                const int64_t* incy,
                                void (*real)(const int64_t*, float*, const int64_t*, float*,
                                             const int64_t*)) {
  const int64_t nn = *n;
  if (nn <= 0) return;
  if (unit_pair(*incx, *incy)) {
    const int64_t m = 2 * nn;
    real(&m, x, incx, y, incy);
    return;
  }
  swap_strided(nn, reinterpret_cast<c8*>(x), *incx, reinterpret_cast<c8*>(y), *incy);
}

// x := alpha * x on real elements; every element is multiplied, whatever
// alpha is (0 * Inf is NaN, 1 * sNaN is a quiet NaN).
template <class V>
inline void scal_member(const int64_t* n, const typename V::elem* alpha, typename V::elem* x,
                        const int64_t* incx) {
  using E = typename V::elem;
  const int64_t nn = *n;
  if (nn <= 0) return;
  const E a = *alpha;
  const int64_t inc = *incx;
  if (inc == 1 || inc == -1) {
    const V va = broadcast<V>(a);
    transform_unit<V, 1>(nn, x, x, [va](V v) { return mul(va, v); });
    return;
  }
  map_strided(nn, x, inc, [a](E v) { return a * v; });
}

// The two forms of the complex product alpha * x, alpha = (ar, ai):
//   unfused: re = fl(fl(ar*xr) - fl(ai*xi)), im = fl(fl(ar*xi) + fl(ai*xr))
//   fused:   re = fl(ar*xr - fl(ai*xi)),     im = fl(ar*xi + fl(ai*xr))
template <class V, bool Fused>
inline void cscal_member(const int64_t* n, const float* alpha, float* x, const int64_t* incx) {
#ifndef __FMA__
  static_assert(!Fused, "the fused complex product needs a target with FMA");
#endif
  const int64_t nn = *n;
  if (nn <= 0) return;
  const float ar = alpha[0], ai = alpha[1];
  const int64_t inc = *incx;
  if (inc == 1 || inc == -1) {
    const V var = broadcast<V>(ar), vai = broadcast<V>(ai);
    const V sgn = broadcast_pair<V>(-ai, ai);
    transform_unit<V, 2>(2 * nn, x, x, [=](V v) {
      if constexpr (Fused)
        return fmaddsub(var, v, mul(vai, swap_pairs(v)));
      else
        return add(mul(var, v), mul(sgn, swap_pairs(v)));
    });
    return;
  }
  map_strided(nn, reinterpret_cast<c8*>(x), inc, [=](c8 v) {
    c8 r;
    if constexpr (Fused) {
      r.re = sfms(ar, v.re, ai * v.im);
      r.im = sfma(ar, v.im, ai * v.re);
    } else {
      r.re = ar * v.re - ai * v.im;
      r.im = ar * v.im + ai * v.re;
    }
    return r;
  });
}

// x := alpha * x on complex elements with a real alpha: unit stride goes to
// the real member of the same target as 2n floats; other increments scale
// both parts of each element, |incx| apart from element 0.
inline void csscal_member(const int64_t* n, const float* alpha, float* x, const int64_t* incx,
                          void (*real)(const int64_t*, const float*, float*, const int64_t*)) {
  const int64_t nn = *n;
  if (nn <= 0) return;
  if (*incx == 1) {
    const int64_t m = 2 * nn, one = 1;
    real(&m, alpha, x, &one);
    return;
  }
  const float a = *alpha;
  // Negated in unsigned arithmetic: INT64_MIN (usable only with n = 1, where
  // no step is taken) must not overflow.
  const int64_t step = *incx < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(*incx)) : *incx;
  map_strided(nn, reinterpret_cast<c8*>(x), step, [a](c8 v) {
    v.re = a * v.re;
    v.im = a * v.im;
    return v;
  });
}

}  // namespace l1k
QVN_TARGET_NS_END
