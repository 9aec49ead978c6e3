// SGEMV of the many-core target: sixteen lanes, AVX-512F only, fused
// multiply-add. Strided vectors are staged on the stack, both of them, in
// column blocks of 128 and row blocks of 1000, with hardware gathers; the
// kernels see only contiguous vectors.
#include "blas2/gemv/sgemv_fused.h"
#include "blas2/sgemv.h"

QVN_TARGET_NS_BEGIN

namespace {

using V = simd::f32x16;

// Lane k of a column's sum holds the rows i = k mod 16 of the call, fused in
// row order; the lanes are folded as s(k) = l(k) + l(k+8), then
// ((s0 + s6) + (s2 + s4)) + ((s1 + s7) + (s3 + s5)).
using t_fold = simd::hs_halves_to<8, simd::hs_mirror8>;

template <int G>
void t_pass(int64_t m, int64_t j, float alpha, const float* a, int64_t lda, const float* x, float* y) {
  const float* col[G];
  V acc[G];
  for (int k = 0; k < G; ++k) {
    col[k] = a + (j + k) * lda;
    acc[k] = simd::zero<V>();
  }
  int64_t i = 0;
  for (; i + 32 <= m; i += 32) {
    const V x0 = simd::loadu<V>(x + i), x1 = simd::loadu<V>(x + i + 16);
    for (int k = 0; k < G; ++k) {
      acc[k] = simd::fma(x0, simd::loadu<V>(col[k] + i), acc[k]);
      acc[k] = simd::fma(x1, simd::loadu<V>(col[k] + i + 16), acc[k]);
    }
  }
  if (m - i >= 16) {
    const V xv = simd::loadu<V>(x + i);
    for (int k = 0; k < G; ++k) acc[k] = simd::fma(xv, simd::loadu<V>(col[k] + i), acc[k]);
    i += 16;
  }
  if (i < m) {
    const int64_t r = m - i;
    const V xv = simd::load_partial<V>(x + i, r);
    for (int k = 0; k < G; ++k) acc[k] = simd::fma_lead(xv, simd::load_partial<V>(col[k] + i, r), acc[k], r);
  }
  for (int k = 0; k < G; ++k) y[j + k] = __builtin_fmaf(alpha, simd::hsum<t_fold>(acc[k]), y[j + k]);
}

constexpr int64_t col_block = 128;
constexpr int64_t row_block = 1000;

// Gathers cnt logical elements src[k*inc] into dst, sixteen per step, the
// last step under a lane mask.
void gather(float* dst, const float* src, int64_t inc, int64_t cnt) {
  for (int64_t k = 0; k < cnt; k += 16) {
    const int64_t r = cnt - k < 16 ? cnt - k : 16;
    simd::store_partial(dst + k, simd::gather16(src + k * inc, inc, r), r);
  }
}

void scatter(float* dst, int64_t inc, const float* src, int64_t cnt) {
  int64_t k = 0;
  for (; k + 2 <= cnt; k += 2) {
    dst[k * inc] = src[k];
    dst[(k + 1) * inc] = src[k + 1];
  }
  if (k < cnt) dst[k * inc] = src[k];
}

// Stack staging of both vectors: column blocks outside, row blocks inside.
void staged(const sgv::call& c) {
  alignas(64) float st[col_block + row_block];
  float* cb_arr = st;
  float* rb_arr = st + col_block;
  for (int64_t c0 = 0; c0 < c.n; c0 += col_block) {
    const int64_t nc = c.n - c0 < col_block ? c.n - c0 : col_block;
    if (c.notrans)
      gather(cb_arr, c.xs + c0 * c.incx, c.incx, nc);
    else
      gather(cb_arr, c.ys + c0 * c.incy, c.incy, nc);
    for (int64_t r0 = 0; r0 < c.m; r0 += row_block) {
      const int64_t nr = c.m - r0 < row_block ? c.m - r0 : row_block;
      const float* blk = c.a + r0 + c0 * c.lda;
      if (c.notrans) {
        gather(rb_arr, c.ys + r0 * c.incy, c.incy, nr);
        sgemv_kernel_n_avx512_tkr(&nr, &nc, &c.alpha, blk, &c.lda, cb_arr, rb_arr);
        scatter(c.ys + r0 * c.incy, c.incy, rb_arr, nr);
      } else {
        gather(rb_arr, c.xs + r0 * c.incx, c.incx, nr);
        sgemv_kernel_t_avx512_tkr(&nr, &nc, &c.alpha, blk, &c.lda, rb_arr, cb_arr);
      }
    }
    if (!c.notrans) scatter(c.ys + c0 * c.incy, c.incy, cb_arr, nc);
  }
}

}  // namespace

void sgemv_kernel_n_avx512_tkr(const int64_t* m, const int64_t* n, const float* alpha,
                               const float* a, const int64_t* lda, const float* x, float* y) {
  sgv::n_kernel<V, true>(*m, *n, *alpha, a, *lda, x, 1, y);
}

void sgemv_kernel_t_avx512_tkr(const int64_t* m, const int64_t* n, const float* alpha,
                               const float* a, const int64_t* lda, const float* x, float* y) {
  int64_t j = 0;
  for (; j + 8 <= *n; j += 8) t_pass<8>(*m, j, *alpha, a, *lda, x, y);
  if (*n - j >= 4) t_pass<4>(*m, j, *alpha, a, *lda, x, y), j += 4;
  if (*n - j >= 2) t_pass<2>(*m, j, *alpha, a, *lda, x, y), j += 2;
  if (*n - j >= 1) t_pass<1>(*m, j, *alpha, a, *lda, x, y);
}

void sgemv_avx512_tkr(QVN_SGEMV_PARAMS) {
  sgv::call c;
  if (!sgv::unpack(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, &c)) return;
  sgv::beta_stage<V, sgv::power_lanes16<t_fold>>(c);
  if (c.alpha == 0.0f) return;
  if (c.incx == 1 && c.incy == 1) {
    if (c.notrans) return sgemv_kernel_n_avx512_tkr(m, n, alpha, a, lda, x, y);
    return sgemv_kernel_t_avx512_tkr(m, n, alpha, a, lda, x, y);
  }
  // With incy = 0 every staged copy of y[0] would keep only its own update;
  // the in-place loops add them all.
  if (c.incy == 0) return c.notrans ? sgv::direct_n(c) : sgv::direct_t(c);
  staged(c);
}

QVN_TARGET_NS_END
