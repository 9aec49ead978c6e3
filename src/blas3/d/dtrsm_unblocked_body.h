// The unblocked DTRSM solver: plain column loops, no work memory, no calls.
// One template for the members of every SSE/AVX target; a policy gives the
// vector type, the unroll of the column loops, the grouping of the dot
// products of the transposed left-side cases and whether the loops first
// step to a 16-byte boundary.
//
// Outside the dot products each entry of B sees the same operations in the
// same order in every member (separate multiply and subtract, true division
// by the diagonal), so the vector loops may be cut anywhere. The dot
// products are where members differ:
//   dot_form::sum16       16 partial sums over blocks of 16 terms;
//   dot_form::sum8        8 partial sums over blocks of 8 terms;
//   dot_form::sum8_peel   the same after 0 or 1 terms taken alone so that the
//                         B operand of the blocks lies on a 16-byte boundary
//                         (results then depend on where B lies).
// Files compiled for a CPU target only (the code lands in its namespace).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blas3/d/dtrxm.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace trsm_unb {

enum class dot_form { sum16, sum8, sum8_peel };

// Element access shared by the vector and the single-element steps, so that
// one loop body serves both: T is a vector type or double.
// 256-bit vectors move as two 16-byte halves: no alignment is assumed and
// no access straddles more than the bytes of its half.
template <class T>
QVN_SIMD_INLINE T ld(const double* p) {
  if constexpr (std::is_same_v<T, double>) {
    return *p;
#ifdef __AVX__
  } else if constexpr (std::is_same_v<T, simd::f64x4>) {
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + 2), 1)};
#endif
  } else {
    return simd::loadu<T>(p);
  }
}
template <class T>
QVN_SIMD_INLINE T bc(double x) {
  if constexpr (std::is_same_v<T, double>) return x;
  else return simd::broadcast<T>(x);
}
QVN_SIMD_INLINE void st(double* p, double x) { *p = x; }
QVN_SIMD_INLINE void st(double* p, simd::f64x2 v) { simd::storeu(p, v); }
#ifdef __AVX__
QVN_SIMD_INLINE void st(double* p, simd::f64x4 v) {
  _mm_storeu_pd(p, _mm256_castpd256_pd128(v.v));
  _mm_storeu_pd(p + 2, _mm256_extractf128_pd(v.v, 1));
}
#endif
QVN_SIMD_INLINE double vmul(double x, double y) { return x * y; }
QVN_SIMD_INLINE double vsub(double x, double y) { return x - y; }
QVN_SIMD_INLINE double vdiv(double x, double y) { return x / y; }
template <class T> QVN_SIMD_INLINE T vmul(T x, T y) { return simd::mul(x, y); }
template <class T> QVN_SIMD_INLINE T vsub(T x, T y) { return simd::sub(x, y); }
QVN_SIMD_INLINE simd::f64x2 vdiv(simd::f64x2 x, simd::f64x2 y) { return {_mm_div_pd(x.v, y.v)}; }
#ifdef __AVX__
QVN_SIMD_INLINE simd::f64x4 vdiv(simd::f64x4 x, simd::f64x4 y) { return {_mm256_div_pd(x.v, y.v)}; }
#endif

// Runs op over count entries: op(i, T{}) handles the entries i .. i+lanes-1
// of T. With P::peel the vector stage runs only when count >= 8, `decide`
// (the first entry of the vector the loop writes) is 8-byte aligned and at
// least 8 entries remain after the one entry taken alone to reach a 16-byte
// boundary; otherwise every entry goes singly.
template <class P, class Op>
QVN_SIMD_INLINE void each(int64_t count, const double* decide, Op op) {
  using V = typename P::V;
  constexpr int64_t W = V::lanes;
  constexpr int64_t U = P::unroll;
  int64_t i = 0;
  if constexpr (P::peel) {
    const uintptr_t addr = reinterpret_cast<uintptr_t>(decide);
    const int64_t p = (addr & 15) != 0 ? 1 : 0;
    if (count < 8 || (addr & 7) != 0 || count < p + 8) {
      for (; i < count; ++i) op(i, 0.0);
      return;
    }
    if (p != 0) op(i++, 0.0);
  } else {
    (void)decide;
  }
  for (; i + U <= count; i += U)
    for (int64_t u = 0; u < U; u += W) op(i + u, V{});
  for (; i + 2 <= count; i += 2) op(i, simd::f64x2{});
  for (; i < count; ++i) op(i, 0.0);
}

// y := y - s*x over count entries (the product rounded first).
template <class P>
QVN_SIMD_INLINE void axpy_minus(int64_t count, double s, const double* x, double* y) {
  each<P>(count, y, [&](int64_t i, auto t) {
    using T = decltype(t);
    st(y + i, vsub(ld<T>(y + i), vmul(bc<T>(s), ld<T>(x + i))));
  });
}

// y1 := y1 - s1*x and y2 := y2 - s2*x, sharing each load of x.
template <class P>
QVN_SIMD_INLINE void axpy_minus2(int64_t count, double s1, double s2, const double* x, double* y1,
                                 double* y2) {
  each<P>(count, y2, [&](int64_t i, auto t) {
    using T = decltype(t);
    const T xv = ld<T>(x + i);
    st(y1 + i, vsub(ld<T>(y1 + i), vmul(bc<T>(s1), xv)));
    st(y2 + i, vsub(ld<T>(y2 + i), vmul(bc<T>(s2), xv)));
  });
}

template <class P>
QVN_SIMD_INLINE void scale(int64_t count, double s, double* y) {
  each<P>(count, y, [&](int64_t i, auto t) {
    using T = decltype(t);
    st(y + i, vmul(bc<T>(s), ld<T>(y + i)));
  });
}

template <class P>
QVN_SIMD_INLINE void divide(int64_t count, double d, double* y) {
  each<P>(count, y, [&](int64_t i, auto t) {
    using T = decltype(t);
    st(y + i, vdiv(ld<T>(y + i), bc<T>(d)));
  });
}

// Blocks of G terms in G/lanes vectors of partial sums; P(0) lane 0 starts
// as t. Returns the combined value; *done receives the terms consumed.
template <class V, int64_t G>
QVN_SIMD_INLINE double dot_blocks(double t, const double* x, const double* y, int64_t c,
                                  int64_t* done) {
  constexpr int64_t W = V::lanes;
  static_assert(G == 4 * W, "four vectors of partial sums");
  double first[W] = {};
  first[0] = t;
  V p0 = ld<V>(first), p1 = simd::zero<V>(), p2 = simd::zero<V>(), p3 = simd::zero<V>();
  const int64_t blocks = c / G;
  for (int64_t s = 0; s < blocks; ++s) {
    const double* xs = x + s * G;
    const double* ys = y + s * G;
    p0 = vsub(p0, vmul(ld<V>(xs), ld<V>(ys)));
    p1 = vsub(p1, vmul(ld<V>(xs + W), ld<V>(ys + W)));
    p2 = vsub(p2, vmul(ld<V>(xs + 2 * W), ld<V>(ys + 2 * W)));
    p3 = vsub(p3, vmul(ld<V>(xs + 3 * W), ld<V>(ys + 3 * W)));
  }
  const V sv = simd::add(simd::add(p0, p1), simd::add(p2, p3));
  double l[W];
  simd::to_lanes(l, sv);
  *done = blocks * G;
  if constexpr (W == 4) return (l[0] + l[2]) + (l[1] + l[3]);
  else return l[0] + l[1];
}

// t minus the c products x[k]*y[k] in the member's grouping.
template <class P>
QVN_SIMD_INLINE double dot_minus(double t, const double* x, const double* y, int64_t c) {
  int64_t k = 0;
  if constexpr (P::dot == dot_form::sum16) {
    if (c >= 16) t = dot_blocks<typename P::V, 16>(t, x, y, c, &k);
  } else if constexpr (P::dot == dot_form::sum8) {
    if (c >= 8) t = dot_blocks<simd::f64x2, 8>(t, x, y, c, &k);
  } else {
    const uintptr_t addr = reinterpret_cast<uintptr_t>(y);
    const int64_t p = (addr & 15) != 0 ? 1 : 0;
    if (c >= 8 && (addr & 7) == 0 && c >= p + 8) {
      if (p != 0) t = t - x[0] * y[0];
      int64_t done = 0;
      t = dot_blocks<simd::f64x2, 8>(t, x + p, y + p, c - p, &done);
      k = p + done;
    }
  }
  for (; k < c; ++k) t = t - x[k] * y[k];
  return t;
}

template <class P>
void solve(QVN_DTRXM11_ARGS) {
  const bool left = *side == 'L' || *side == 'l';
  const bool upper = *uplo == 'U' || *uplo == 'u';
  const bool notrans = *transa == 'N' || *transa == 'n';
  const bool nonunit = *diag == 'N' || *diag == 'n';
  const int64_t M = *m, N = *n;
  if (M == 0 || N == 0) return;
  // A negative size leaves every loop empty.
  if (M < 0 || N < 0) return;
  const int64_t LDA = *lda, LDB = *ldb;
  const double al = *alpha;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * LDA]; };
  auto col = [&](int64_t j) { return b + j * LDB; };

  if (al == 0.0) {
    for (int64_t j = 0; j < N; ++j) {
      double* bj = col(j);
      if (M > 12) {
        std::memset(bj, 0, static_cast<size_t>(M) * sizeof(double));
      } else {
        int64_t i = 0;
        if (M >= 4)
          for (; i + 4 <= M; i += 4) bj[i] = bj[i + 1] = bj[i + 2] = bj[i + 3] = 0.0;
        for (; i < M; ++i) bj[i] = 0.0;
      }
    }
    return;
  }

  if (left && notrans) {
    for (int64_t j = 0; j < N; ++j) {
      double* bj = col(j);
      if (al != 1.0) scale<P>(M, al, bj);
      if (upper) {
        for (int64_t k = M - 1; k >= 0; --k) {
          if (nonunit) bj[k] = bj[k] / A(k, k);
          axpy_minus<P>(k, bj[k], a + k * LDA, bj);
        }
      } else {
        for (int64_t k = 0; k < M; ++k) {
          if (nonunit) bj[k] = bj[k] / A(k, k);
          axpy_minus<P>(M - k - 1, bj[k], a + (k + 1) + k * LDA, bj + k + 1);
        }
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < N; ++j) {
      double* bj = col(j);
      if (upper) {
        for (int64_t i = 0; i < M; ++i) {
          double t = dot_minus<P>(al * bj[i], a + i * LDA, bj, i);
          if (nonunit) t = t / A(i, i);
          bj[i] = t;
        }
      } else {
        for (int64_t i = M - 1; i >= 0; --i) {
          double t = dot_minus<P>(al * bj[i], a + (i + 1) + i * LDA, bj + i + 1, M - 1 - i);
          if (nonunit) t = t / A(i, i);
          bj[i] = t;
        }
      }
    }
  } else if (notrans) {
    // X*A = alpha*B: column j needs the solved columns on the side of the
    // triangle.
    for (int64_t step = 0; step < N; ++step) {
      const int64_t j = upper ? step : N - 1 - step;
      double* bj = col(j);
      if (al != 1.0) scale<P>(M, al, bj);
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : N;
      for (int64_t k = k0; k < k1; ++k) axpy_minus<P>(M, A(k, j), col(k), bj);
      if (nonunit) divide<P>(M, A(j, j), bj);
    }
  } else {
    // X*A^T = alpha*B: column k is final once divided; it then updates the
    // columns still open (two at a time) and is scaled by alpha last.
    for (int64_t step = 0; step < N; ++step) {
      const int64_t k = upper ? N - 1 - step : step;
      double* bk = col(k);
      if (nonunit) divide<P>(M, A(k, k), bk);
      const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : N;
      int64_t j = j0;
      for (; j + 2 <= j1; j += 2) axpy_minus2<P>(M, A(j, k), A(j + 1, k), bk, col(j), col(j + 1));
      if (j < j1) axpy_minus<P>(M, A(j, k), bk, col(j));
      if (al != 1.0) scale<P>(M, al, bk);
    }
  }
}

}  // namespace trsm_unb
QVN_TARGET_NS_END
