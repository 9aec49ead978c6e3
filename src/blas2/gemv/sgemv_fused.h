// Fused-multiply-add pieces of the SGEMV members of the FMA targets (avx2,
// avx512_tkr, avx512): the column-order fused sweep of the non-transposed
// product, the N and T kernels of the staging members, and the in-place loops
// that serve when a vector cannot be staged.
#pragma once

#include <cstdint>

#include "blas2/gemv/sgemv_common.h"

QVN_TARGET_NS_BEGIN
namespace sgv {

// y(i) := fma(t(k), A(i, j+k), y(i)) for k = 0..G-1 in turn, over `rows`
// contiguous rows; four vectors per step, then single vectors, then the last
// rows under a lane mask (nothing outside the rows is read or written).
template <class V, int G>
void n_fused(float* y, int64_t rows, const float* a, int64_t lda, const float* t) {
  constexpr int W = V::lanes;
  V tv[G];
  for (int k = 0; k < G; ++k) tv[k] = simd::broadcast<V>(t[k]);
  int64_t i = 0;
  for (; i + 4 * W <= rows; i += 4 * W) {
    V acc[4];
    for (int u = 0; u < 4; ++u) acc[u] = simd::loadu<V>(y + i + u * W);
    for (int k = 0; k < G; ++k)
      for (int u = 0; u < 4; ++u)
        acc[u] = simd::fma(tv[k], simd::loadu<V>(a + k * lda + i + u * W), acc[u]);
    for (int u = 0; u < 4; ++u) simd::storeu(y + i + u * W, acc[u]);
  }
  for (; i + W <= rows; i += W) {
    V acc = simd::loadu<V>(y + i);
    for (int k = 0; k < G; ++k) acc = simd::fma(tv[k], simd::loadu<V>(a + k * lda + i), acc);
    simd::storeu(y + i, acc);
  }
  if (i < rows) {
    const int64_t r = rows - i;
    V acc = simd::load_partial<V>(y + i, r);
    for (int k = 0; k < G; ++k)
      acc = simd::fma(tv[k], simd::load_partial<V>(a + k * lda + i, r), acc);
    simd::store_partial(y + i, acc, r);
  }
}

template <class V, int G>
void n_pass(int64_t m, int64_t j, float alpha, const float* a, int64_t lda, const float* xs,
            int64_t incx, float* y) {
  float t[G];
  for (int k = 0; k < G; ++k) t[k] = alpha * xs[(j + k) * incx];
  n_fused<V, G>(y, m, a + j * lda, lda, t);
}

// The N kernels: y contiguous, x(j) = xs[j*incx]. Passes of four columns,
// then the rest as one pass (RestAsOne) or as a pass of two and one of one.
// Every y(i) gets the same fused column-order chain whatever the passes.
template <class V, bool RestAsOne>
void n_kernel(int64_t m, int64_t n, float alpha, const float* a, int64_t lda, const float* xs,
              int64_t incx, float* y) {
  int64_t j = 0;
  for (; j + 4 <= n; j += 4) n_pass<V, 4>(m, j, alpha, a, lda, xs, incx, y);
  const int64_t rest = n - j;
  if (RestAsOne) {
    if (rest == 3) n_pass<V, 3>(m, j, alpha, a, lda, xs, incx, y);
    if (rest == 2) n_pass<V, 2>(m, j, alpha, a, lda, xs, incx, y);
    if (rest == 1) n_pass<V, 1>(m, j, alpha, a, lda, xs, incx, y);
  } else {
    if (rest & 2) n_pass<V, 2>(m, j, alpha, a, lda, xs, incx, y), j += 2;
    if (rest & 1) n_pass<V, 1>(m, j, alpha, a, lda, xs, incx, y);
  }
}

// The G columns j.. of a transposed kernel pass and their zero-started sums.
template <class V, int G>
inline void t_columns(const float* a, int64_t lda, int64_t j, const float** col, V* acc) {
  for (int k = 0; k < G; ++k) {
    col[k] = a + (j + k) * lda;
    acc[k] = simd::zero<V>();
  }
}

// The direct loops on strided vectors in place (any increments, zero
// included). Non-transposed: the fused column-order chain. Transposed: per
// column two 8-lane partial sums over steps of 16 rows (rows 16q..16q+7 and
// 16q+8..16q+15, fused), folded by halving, then the last m mod 16 rows added
// one at a time with the product rounded first; y(j) := fma(alpha, sum, y(j)).
inline void direct_n(const call& c) {
  for (int64_t j = 0; j < c.n; ++j) {
    const float t = c.alpha * c.xs[j * c.incx];
    const float* col = c.a + j * c.lda;
    for (int64_t i = 0; i < c.m; ++i)
      c.ys[i * c.incy] = __builtin_fmaf(t, col[i], c.ys[i * c.incy]);
  }
}

inline void direct_t(const call& c) {
  const int64_t m = c.m, ix = c.incx;
  const float* xs = c.xs;
  for (int64_t j = 0; j < c.n; ++j) {
    const float* col = c.a + j * c.lda;
    float l[16] = {};
    int64_t i = 0;
    for (; i + 16 <= m; i += 16)
      for (int k = 0; k < 16; ++k) l[k] = __builtin_fmaf(xs[(i + k) * ix], col[i + k], l[k]);
    float s = simd::hs_halves::reduce<float, 16>(l);
    for (; i < m; ++i) s = s + xs[i * ix] * col[i];
    float* yj = c.ys + j * c.incy;
    *yj = __builtin_fmaf(c.alpha, s, *yj);
  }
}

// The direct loops in the form the staging helpers call when no buffer can be
// had (and the road of incy = 0, which no staging can serve).
struct direct {
  static void run(bool notrans, int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                  const float* x, int64_t incx, float* y, int64_t incy) {
    const call c = make_call(notrans, m, n, alpha, a, lda, x, incx, y, incy);
    if (notrans)
      direct_n(c);
    else
      direct_t(c);
  }
  static void run(const call& c) {
    run(c.notrans, c.m, c.n, c.alpha, c.a, c.lda, c.x, c.incx, c.y, c.incy);
  }
};

}  // namespace sgv
QVN_TARGET_NS_END
