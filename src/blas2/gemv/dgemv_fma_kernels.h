// The fused DGEMV kernels of the AVX-512, many-core and AVX2 targets.
//
// Plain product: every y(i) takes fma(a(i, j), alpha*x(j), y(i)) for j in
// increasing order; the column and row blocking (a policy per target) only
// decides what is in flight, never the result. Transposed product: lane k of
// a column's accumulator takes the rows it is given by fma, and the lanes are
// reduced in the order of the target's policy, then fused into y(j) with
// alpha.
//
// No load reaches outside A, x or y: row remainders use masked loads and
// stores (or narrower vectors), never a full vector over the end.
#pragma once

#include <cmath>
#include <cstdint>

#include "blas2/gemv/gemv_common.h"
#include "simd/ops_dgemv.h"

QVN_TARGET_NS_BEGIN

// How the plain kernels take the columns left after the groups of 4.
enum class dgemv_cols {
  halves,  // a pass of 2, then a pass of 1, as the low bits of n require
  rest,    // one pass of the remaining 3, 2 or 1
};
// How they take the rows left after the steps of four vectors.
enum class dgemv_rows {
  stepdown,  // 16, 8, 4, 2 and 1 rows as the bits of m require (8-lane vectors)
  masked,    // whole vectors, then one masked vector
};

template <int C>
struct dgemv_ncols {
  const double* a[C];
  double t[C];
};

template <class V, int C>
QVN_SIMD_INLINE void dgemv_n_fma_vec(const dgemv_ncols<C>& g, int64_t i, double* y) {
  V acc = simd::loadu<V>(y + i);
  for (int c = 0; c < C; ++c)
    acc = simd::fma(simd::loadu<V>(g.a[c] + i), simd::broadcast<V>(g.t[c]), acc);
  simd::storeu(y + i, acc);
}
template <class V, int C>
QVN_SIMD_INLINE void dgemv_n_fma_part(const dgemv_ncols<C>& g, int64_t i, int64_t k, double* y) {
  V acc = simd::load_partial<V>(y + i, k);
  for (int c = 0; c < C; ++c)
    acc = simd::fma(simd::load_partial<V>(g.a[c] + i, k), simd::broadcast<V>(g.t[c]), acc);
  simd::store_partial(y + i, acc, k);
}

template <class V, dgemv_rows R, int C>
void dgemv_n_fma_pass(int64_t m, const dgemv_ncols<C>& g, double* y) {
  constexpr int64_t w = V::lanes;
  int64_t i = 0;
  for (; i + 4 * w <= m; i += 4 * w)
    for (int64_t v = 0; v < 4; ++v) dgemv_n_fma_vec<V, C>(g, i + v * w, y);
  if constexpr (R == dgemv_rows::stepdown) {
#ifdef __AVX512F__
    static_assert(w == 8, "the step-down tail follows eight-lane vectors");
    if (m & 16) {
      dgemv_n_fma_vec<V, C>(g, i, y);
      dgemv_n_fma_vec<V, C>(g, i + 8, y);
      i += 16;
    }
    if (m & 8) dgemv_n_fma_vec<V, C>(g, i, y), i += 8;
    if (m & 4) dgemv_n_fma_vec<simd::f64x4, C>(g, i, y), i += 4;
    if (m & 2) dgemv_n_fma_vec<simd::f64x2, C>(g, i, y), i += 2;
    if (m & 1)
      for (int c = 0; c < C; ++c) y[i] = std::fma(g.a[c][i], g.t[c], y[i]);
#endif
  } else {
    for (; i + w <= m; i += w) dgemv_n_fma_vec<V, C>(g, i, y);
    if (i < m) dgemv_n_fma_part<V, C>(g, i, m - i, y);
  }
}

template <class V, dgemv_rows R, int C>
QVN_SIMD_INLINE void dgemv_n_fma_cols(int64_t m, int64_t j, double alpha, const double* a,
                                      int64_t lda, const double* x0, int64_t incx, double* y) {
  dgemv_ncols<C> g;
  for (int c = 0; c < C; ++c) {
    g.a[c] = a + (j + c) * lda;
    g.t[c] = alpha * x0[(j + c) * incx];
  }
  dgemv_n_fma_pass<V, R, C>(m, g, y);
}

// y(0..m-1) += alpha*A*x, x read with incx, y contiguous.
template <class V, dgemv_cols CP, dgemv_rows R>
void dgemv_n_fma(int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                 const double* x, int64_t incx, double* y) {
  const double* x0 = x + gemv_origin(n, incx);
  int64_t j = 0;
  for (; n - j >= 4; j += 4) dgemv_n_fma_cols<V, R, 4>(m, j, alpha, a, lda, x0, incx, y);
  const int64_t left = n - j;
  if (CP == dgemv_cols::rest && left == 3) {
    dgemv_n_fma_cols<V, R, 3>(m, j, alpha, a, lda, x0, incx, y);
    return;
  }
  if (left & 2) dgemv_n_fma_cols<V, R, 2>(m, j, alpha, a, lda, x0, incx, y), j += 2;
  if (left & 1) dgemv_n_fma_cols<V, R, 1>(m, j, alpha, a, lda, x0, incx, y);
}

// ---- transposed, eight lanes (AVX-512 and many-core) -------------------------------------

// Lane reductions of one column, each ending in y(j) fused with alpha.
struct dgemv_red_pairs {  // f(k) = l(k) + l(k+4); (f0 + f1) + (f2 + f3)
  static double run(const double* l, double alpha, double y) {
    double f[4];
    for (int k = 0; k < 4; ++k) f[k] = l[k] + l[k + 4];
    return std::fma((f[0] + f[1]) + (f[2] + f[3]), alpha, y);
  }
};
struct dgemv_red_rot {  // f(k) = l(k) + l(k+4); (f2 + f1) + (f3 + f0)
  static double run(const double* l, double alpha, double y) {
    double f[4];
    for (int k = 0; k < 4; ++k) f[k] = l[k] + l[k + 4];
    return std::fma((f[2] + f[1]) + (f[3] + f[0]), alpha, y);
  }
};
struct dgemv_red_chain {  // no lane sum: eight fused updates, lane 0 first
  static double run(const double* l, double alpha, double y) {
    for (int k = 0; k < 8; ++k) y = std::fma(l[k], alpha, y);
    return y;
  }
};

#ifdef __AVX512F__
// C columns from column j. Lane k takes rows k mod 8 in increasing order;
// with Dual the upper 8 rows of every 16-row step go to a second
// accumulator, added lane by lane before the reduction. The last m mod 8
// rows touch only their own lanes.
template <int C, bool Dual, class Red>
void dgemv_t8_cols(int64_t m, int64_t j, double alpha, const double* a, int64_t lda,
                   const double* x, double* y) {
  using V = simd::f64x8;
  const double* col[C];
  V lo[C], hi[C];
  for (int c = 0; c < C; ++c) {
    col[c] = a + (j + c) * lda;
    lo[c] = simd::zero<V>();
    hi[c] = simd::zero<V>();
  }
  int64_t r = 0;
  for (; r + 16 <= m; r += 16) {
    const V x0 = simd::loadu<V>(x + r), x1 = simd::loadu<V>(x + r + 8);
    for (int c = 0; c < C; ++c) {
      lo[c] = simd::fma(simd::loadu<V>(col[c] + r), x0, lo[c]);
      V& up = Dual ? hi[c] : lo[c];
      up = simd::fma(simd::loadu<V>(col[c] + r + 8), x1, up);
    }
  }
  if (m - r >= 8) {
    const V x0 = simd::loadu<V>(x + r);
    for (int c = 0; c < C; ++c) lo[c] = simd::fma(simd::loadu<V>(col[c] + r), x0, lo[c]);
    r += 8;
  }
  if (r < m)
    for (int c = 0; c < C; ++c) lo[c] = simd::fma_lead(col[c] + r, x + r, lo[c], m - r);
  for (int c = 0; c < C; ++c) {
    if (Dual) lo[c] = simd::add(lo[c], hi[c]);
    double l[8];
    simd::to_lanes(l, lo[c]);
    y[j + c] = Red::run(l, alpha, y[j + c]);
  }
}

// Passes of 8 columns, then 4, 2 and 1 as the bits of n require. Eights and
// Others reduce the passes of 8 and the rest; DualTail gives the passes of 2
// and 1 two accumulators.
template <class Eights, class Others, bool DualTail>
void dgemv_t8(int64_t m, int64_t n, double alpha, const double* a, int64_t lda, const double* x,
              double* y) {
  int64_t j = 0;
  for (; n - j >= 8; j += 8) dgemv_t8_cols<8, false, Eights>(m, j, alpha, a, lda, x, y);
  if (n & 4) dgemv_t8_cols<4, false, Others>(m, j, alpha, a, lda, x, y), j += 4;
  if (n & 2) dgemv_t8_cols<2, DualTail, Others>(m, j, alpha, a, lda, x, y), j += 2;
  if (n & 1) dgemv_t8_cols<1, DualTail, Others>(m, j, alpha, a, lda, x, y);
}
#endif

// ---- transposed, four lanes (AVX2) ---------------------------------------------------------
#if defined(__AVX2__) && defined(__FMA__)
// C columns from column j, y addressed from y0 with incy. 8-row steps add
// fma(a_lo, x_lo, a_hi*x_hi); the 4-row step fuses when FuseFour; the masked
// rest fuses in every lane (zeros past the rows).
template <int C, bool FuseFour>
void dgemv_t4_cols(int64_t m, int64_t j, double alpha, const double* a, int64_t lda,
                   const double* x, double* y0, int64_t incy) {
  using V = simd::f64x4;
  const double* col[C];
  V acc[C];
  for (int c = 0; c < C; ++c) {
    col[c] = a + (j + c) * lda;
    acc[c] = simd::zero<V>();
  }
  int64_t r = 0;
  for (; r + 8 <= m; r += 8) {
    const V x0 = simd::loadu<V>(x + r), x1 = simd::loadu<V>(x + r + 4);
    for (int c = 0; c < C; ++c)
      acc[c] = simd::add(acc[c], simd::fma(simd::loadu<V>(col[c] + r), x0,
                                           simd::mul(simd::loadu<V>(col[c] + r + 4), x1)));
  }
  if (m - r >= 4) {
    const V x0 = simd::loadu<V>(x + r);
    for (int c = 0; c < C; ++c) {
      const V av = simd::loadu<V>(col[c] + r);
      acc[c] = FuseFour ? simd::fma(av, x0, acc[c]) : simd::add(acc[c], simd::mul(av, x0));
    }
    r += 4;
  }
  if (r < m) {
    const V x0 = simd::load_partial<V>(x + r, m - r);
    for (int c = 0; c < C; ++c)
      acc[c] = simd::fma(simd::load_partial<V>(col[c] + r, m - r), x0, acc[c]);
  }
  for (int c = 0; c < C; ++c) {
    double l[4];
    simd::to_lanes(l, acc[c]);
    double& yj = y0[(j + c) * incy];
    yj = std::fma((l[0] + l[1]) + (l[2] + l[3]), alpha, yj);
  }
}

// y(0..n-1) += alpha*A'*x, x contiguous, y with incy.
inline void dgemv_t4(int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                     const double* x, int64_t incy, double* y) {
  double* y0 = y + gemv_origin(n, incy);
  int64_t j = 0;
  for (; n - j >= 4; j += 4) dgemv_t4_cols<4, true>(m, j, alpha, a, lda, x, y0, incy);
  if (n & 2) dgemv_t4_cols<2, false>(m, j, alpha, a, lda, x, y0, incy), j += 2;
  if (n & 1) dgemv_t4_cols<1, false>(m, j, alpha, a, lda, x, y0, incy);
}

// In place, for the AVX2 variant without a staging buffer. Plain product:
// the fused column order on strided y. Transposed: four 2-lane sums over
// blocks of 8 rows, combined (a0 + a1) + (a2 + a3), lanes added, then the
// last rows one rounded product at a time.
struct dgemv_direct_avx2 {
  static void run(bool notrans, int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                  const double* x, int64_t incx, double* y, int64_t incy) {
    if (notrans) {
      const double* x0 = x + gemv_origin(n, incx);
      double* y0 = y + gemv_origin(m, incy);
      for (int64_t j = 0; j < n; ++j) {
        const double t = alpha * x0[j * incx];
        const double* c = a + j * lda;
        for (int64_t i = 0; i < m; ++i) y0[i * incy] = std::fma(c[i], t, y0[i * incy]);
      }
      return;
    }
    using V = simd::f64x2;
    const double* x0 = x + gemv_origin(m, incx);
    double* y0 = y + gemv_origin(n, incy);
    for (int64_t j = 0; j < n; ++j) {
      const double* c = a + j * lda;
      V acc[4] = {simd::zero<V>(), simd::zero<V>(), simd::zero<V>(), simd::zero<V>()};
      int64_t i = 0;
      for (; i + 8 <= m; i += 8)
        for (int q = 0; q < 4; ++q) {
          const int64_t r = i + 2 * q;
          acc[q] = simd::fma(simd::loadu<V>(c + r),
                             simd::broadcast_pair<V>(x0[r * incx], x0[(r + 1) * incx]), acc[q]);
        }
      double l[2];
      simd::to_lanes(l, simd::add(simd::add(acc[0], acc[1]), simd::add(acc[2], acc[3])));
      double s = l[0] + l[1];
      for (; i < m; ++i) s = s + c[i] * x0[i * incx];
      y0[j * incy] = std::fma(s, alpha, y0[j * incy]);
    }
  }
};
#endif

QVN_TARGET_NS_END
