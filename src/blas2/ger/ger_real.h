// Bodies of the real rank-1 updates, instantiated by each target's member
// file with its vector type and its AXPY members.
//
// Three designs:
// - axpy_columns: one AXPY call per column with t = fl(alpha*y(j)); a zero
//   y(j) skips its column, and the AXPY itself returns for a zero t.
// - axpy_columns_all: the same without the zero test; a strided x is copied
//   in blocks of 512 rows to the stack first, so the AXPY runs on unit
//   strides.
// - blocked: four columns a sweep in vector registers, each x vector loaded
//   once for the four; then a pair and a single column. Every column is
//   updated, zero t or not. A strided x goes through the same 512-row copy.
// Every element gets fma(x(i), t, A(i,j)) (fused) or fl(A(i,j) + fl(x(i)*t))
// (unfused), whatever the grouping.
#pragma once

#include <cstdint>

#include "blas2/ger/ger.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ger {

template <class T>
using axpy_fn = void(const int64_t*, const T*, const T*, const int64_t*, T*, const int64_t*);

inline constexpr int64_t unit_inc = 1;
inline constexpr int64_t copy_rows = 512;

template <class T, axpy_fn<T>* Axpy>
void axpy_columns(QVN_GER_PARAMS(T)) {
  const int64_t M = *m, N = *n;
  const T al = *alpha;
  if (M == 0 || N <= 0 || al == T(0)) return;
  const int64_t iy = *incy, ld = *lda;
  const T* yj = y + simd::blas_start(N, iy);
  for (int64_t j = 0; j < N; ++j, yj += iy) {
    const T v = simd::ld(yj);
    if (v != T(0)) {
      const T t = al * v;
      Axpy(m, &t, x, incx, a + j * ld, &unit_inc);
    }
  }
}

// Copies rows r .. r+mb-1 of x (x0 at logical element 0) into buf.
template <class T>
inline void copy_block(T* buf, const T* x0, int64_t inc, int64_t r, int64_t mb) {
  const T* p = x0 + r * inc;
  for (int64_t k = 0; k < mb; ++k, p += inc) buf[k] = simd::ld(p);
}

template <class T, axpy_fn<T>* Axpy>
void axpy_columns_all(QVN_GER_PARAMS(T)) {
  const int64_t M = *m, N = *n;
  const T al = *alpha;
  if (M == 0 || N <= 0 || al == T(0)) return;
  const int64_t iy = *incy, ix = *incx, ld = *lda;
  const T* y0 = y + simd::blas_start(N, iy);
  if (ix == 1) {
    const T* yj = y0;
    for (int64_t j = 0; j < N; ++j, yj += iy) {
      const T t = al * simd::ld(yj);
      Axpy(m, &t, x, incx, a + j * ld, &unit_inc);
    }
    return;
  }
  if (M <= 0) return;
  const T* x0 = x + simd::blas_start(M, ix);
  alignas(64) T buf[copy_rows];
  for (int64_t r = 0; r < M; r += copy_rows) {
    const int64_t mb = M - r < copy_rows ? M - r : copy_rows;
    copy_block(buf, x0, ix, r, mb);
    const T* yj = y0;
    for (int64_t j = 0; j < N; ++j, yj += iy) {
      const T t = al * simd::ld(yj);
      Axpy(&mb, &t, buf, &unit_inc, a + r + j * ld, &unit_inc);
    }
  }
}

// ---- register-blocked kernels -----------------------------------------------

QVN_SIMD_INLINE float fma1(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
QVN_SIMD_INLINE double fma1(double a, double b, double c) { return __builtin_fma(a, b, c); }

template <bool Fused, class T>
QVN_SIMD_INLINE T upd1(T a, T x, T t) {
  if constexpr (Fused)
    return fma1(x, t, a);
  else
    return a + x * t;
}
template <bool Fused, class V>
QVN_SIMD_INLINE V updv(V a, V x, V t) {
  if constexpr (Fused)
    return simd::fma(x, t, a);
  else
    return simd::add(a, simd::mul(x, t));
}

// Rows [i0, i1) (fewer than one vector) of G columns: one masked step, or
// one row at a time.
template <class V, bool Fused, bool Masked, int G>
QVN_SIMD_INLINE void rest(int64_t i0, int64_t i1, const typename V::elem* x, typename V::elem* const* c,
                          const typename V::elem* t, const V* tv) {
  using T = typename V::elem;
  if constexpr (Masked) {
    const int64_t r = i1 - i0;
    const V xv = simd::load_partial<V>(x + i0, r);
    for (int k = 0; k < G; ++k)
      simd::store_partial(c[k] + i0, updv<Fused>(simd::load_partial<V>(c[k] + i0, r), xv, tv[k]), r);
  } else {
    for (int64_t i = i0; i < i1; ++i) {
      const T xi = simd::ld(x + i);
      for (int k = 0; k < G; ++k) simd::st(c[k] + i, upd1<Fused>(simd::ld(c[k] + i), xi, t[k]));
    }
  }
}

// Rows 0 .. rows-1 of G columns c[0..G-1] with the scalars t[0..G-1]; x
// contiguous. A peel to the vector boundary of the last column, U vectors a
// step, then single vectors, then the last rows by a masked step (Masked) or
// one at a time.
template <class V, bool Fused, bool Masked, int G, int U>
QVN_OUT_OF_LINE void sweep(int64_t rows, const typename V::elem* x, typename V::elem* const* c,
                           const typename V::elem* t) {
  using T = typename V::elem;
  constexpr int W = V::lanes;
  V tv[G];
  for (int k = 0; k < G; ++k) tv[k] = simd::broadcast<V>(t[k]);
  // A first short step brings the last column to a vector boundary, so that
  // its loads and stores (and those of every column when lda keeps the
  // alignment) do not straddle cache lines. Each element still gets its one
  // update, so the split changes no value.
  const uintptr_t e = reinterpret_cast<uintptr_t>(c[G - 1]);
  int64_t i =
      e % sizeof(T) != 0 ? 0 : static_cast<int64_t>((sizeof(V) - e % sizeof(V)) % sizeof(V) / sizeof(T));
  if (i > rows) i = rows;
  if (i > 0) rest<V, Fused, Masked, G>(0, i, x, c, t, tv);
  for (; i + U * W <= rows; i += U * W) {
    V xv[U];
    for (int u = 0; u < U; ++u) xv[u] = simd::loadu<V>(x + i + u * W);
    for (int k = 0; k < G; ++k)
      for (int u = 0; u < U; ++u) {
        T* p = c[k] + i + u * W;
        simd::storeu(p, updv<Fused>(simd::loadu<V>(p), xv[u], tv[k]));
      }
  }
  for (; i + W <= rows; i += W) {
    const V xv = simd::loadu<V>(x + i);
    for (int k = 0; k < G; ++k) simd::storeu(c[k] + i, updv<Fused>(simd::loadu<V>(c[k] + i), xv, tv[k]));
  }
  if (i < rows) rest<V, Fused, Masked, G>(i, rows, x, c, t, tv);
}

// Columns j .. j+G-1 over `rows` rows from row r.
template <class V, bool Fused, bool Masked, int G, int U>
QVN_SIMD_INLINE void columns(int64_t rows, const typename V::elem* x, typename V::elem* a, int64_t ld,
                             int64_t r, int64_t j, const typename V::elem* t) {
  typename V::elem* c[G];
  for (int k = 0; k < G; ++k) c[k] = a + r + (j + k) * ld;
  sweep<V, Fused, Masked, G, U>(rows, x, c, t);
}

template <class V, bool Fused, bool Masked, int U>
void blocked(QVN_GER_PARAMS(typename V::elem)) {
  using T = typename V::elem;
  const int64_t M = *m, N = *n;
  const T al = *alpha;
  if (M <= 0 || N <= 0 || al == T(0)) return;
  const int64_t iy = *incy, ix = *incx, ld = *lda;
  const T* y0 = y + simd::blas_start(N, iy);
  const int64_t ng = N - N % 4;
  T t[4];
  if (ix == 1) {
    int64_t j = 0;
    for (; j < ng; j += 4) {
      for (int k = 0; k < 4; ++k) t[k] = al * simd::ld(y0 + (j + k) * iy);
      columns<V, Fused, Masked, 4, U>(M, x, a, ld, 0, j, t);
    }
    if (N - j >= 2) {
      for (int k = 0; k < 2; ++k) t[k] = al * simd::ld(y0 + (j + k) * iy);
      columns<V, Fused, Masked, 2, U>(M, x, a, ld, 0, j, t);
      j += 2;
    }
    if (j < N) {
      t[0] = al * simd::ld(y0 + j * iy);
      columns<V, Fused, Masked, 1, U>(M, x, a, ld, 0, j, t);
    }
    return;
  }
  const T* x0 = x + simd::blas_start(M, ix);
  alignas(64) T buf[copy_rows];
  for (int64_t r = 0; r < M; r += copy_rows) {
    const int64_t mb = M - r < copy_rows ? M - r : copy_rows;
    copy_block(buf, x0, ix, r, mb);
    int64_t j = 0;
    for (; j < ng; j += 4) {
      for (int k = 0; k < 4; ++k) t[k] = al * simd::ld(y0 + (j + k) * iy);
      columns<V, Fused, Masked, 4, U>(mb, buf, a, ld, r, j, t);
    }
    for (; j < N; ++j) {
      t[0] = al * simd::ld(y0 + j * iy);
      columns<V, Fused, Masked, 1, U>(mb, buf, a, ld, r, j, t);
    }
  }
}

}  // namespace ger
QVN_TARGET_NS_END
