// SGEMV of the avx2 target: eight lanes with fused multiply-add. The kernels
// take one of the two vectors with its increment, so only the other one is
// staged, through one 2 KB buffer from the memory manager; without a buffer
// the call computes in place on the strided vectors.
#include "blas2/gemv/sgemv_fused.h"
#include "blas2/sgemv.h"
#include "entry/diag.h"
#include "runtime/mem.h"

QVN_TARGET_NS_BEGIN

namespace {

using V = simd::f32x8;

// Per column one 8-lane sum: steps of 16 rows add fma(lower 8, round(upper
// 8)) to it; a step of 8 rows is fused in passes of four columns and rounded
// then added in passes of two and one; the last rows come through masked
// loads (zeros in the other lanes) and are fused.
template <int G>
void t_pass(int64_t m, int64_t j, float alpha, const float* a, int64_t lda, const float* x,
            float* ys, int64_t incy) {
  const float* col[G];
  V acc[G];
  for (int k = 0; k < G; ++k) {
    col[k] = a + (j + k) * lda;
    acc[k] = simd::zero<V>();
  }
  int64_t i = 0;
  for (; i + 16 <= m; i += 16) {
    const V xl = simd::loadu<V>(x + i), xh = simd::loadu<V>(x + i + 8);
    for (int k = 0; k < G; ++k)
      acc[k] = simd::add(acc[k], simd::fma(xl, simd::loadu<V>(col[k] + i),
                                           simd::mul(xh, simd::loadu<V>(col[k] + i + 8))));
  }
  if (m - i >= 8) {
    const V xv = simd::loadu<V>(x + i);
    for (int k = 0; k < G; ++k) {
      const V av = simd::loadu<V>(col[k] + i);
      acc[k] = G == 4 ? simd::fma(xv, av, acc[k]) : simd::add(acc[k], simd::mul(xv, av));
    }
    i += 8;
  }
  if (i < m) {
    const int64_t r = m - i;
    const V xv = simd::load_partial<V>(x + i, r);
    for (int k = 0; k < G; ++k) acc[k] = simd::fma(xv, simd::load_partial<V>(col[k] + i, r), acc[k]);
  }
  for (int k = 0; k < G; ++k) {
    float* yj = ys + (j + k) * incy;
    *yj = __builtin_fmaf(alpha, simd::hsum<simd::hs_pairs_then_halves>(acc[k]), *yj);
  }
}

constexpr int64_t chunk = 512;

}  // namespace

void sgemv_kernel_n_avx2(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, const float* x, const int64_t* incx, float* y) {
  sgv::n_kernel<V, false>(*m, *n, *alpha, a, *lda, x + sgv::start_of(*n, *incx), *incx, y);
}

void sgemv_kernel_t_avx2(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, const float* x, const int64_t* incy, float* y) {
  float* ys = y + sgv::start_of(*n, *incy);
  int64_t j = 0;
  for (; j + 4 <= *n; j += 4) t_pass<4>(*m, j, *alpha, a, *lda, x, ys, *incy);
  if (*n & 2) t_pass<2>(*m, j, *alpha, a, *lda, x, ys, *incy), j += 2;
  if (*n & 1) t_pass<1>(*m, j, *alpha, a, *lda, x, ys, *incy);
}

void sgemv_avx2(QVN_SGEMV_PARAMS) {
  sgv::call c;
  if (!sgv::unpack(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, &c)) return;
  sgv::beta_stage<V, sgv::power_seeded<V>>(c);
  if (c.alpha == 0.0f) return;
  if (c.notrans && c.incy == 1) return sgemv_kernel_n_avx2(m, n, alpha, a, lda, x, incx, y);
  if (!c.notrans && c.incx == 1) return sgemv_kernel_t_avx2(m, n, alpha, a, lda, x, incy, y);
  // incy = 0 never reaches the staging: copies of the one element would keep
  // only the last row's update.
  if (c.notrans && c.incy == 0) return sgv::direct_n(c);
  float* buf = static_cast<float*>(mem_buffer_alloc(chunk * sizeof(float), 128));
  if (alloc_failed(buf, "SGEMV")) return c.notrans ? sgv::direct_n(c) : sgv::direct_t(c);
  for (int64_t r0 = 0; r0 < c.m; r0 += chunk) {
    const int64_t nr = c.m - r0 < chunk ? c.m - r0 : chunk;
    const float* ar = c.a + r0;
    if (c.notrans) {
      float* yb = c.ys + r0 * c.incy;
      for (int64_t k = 0; k < nr; ++k) buf[k] = yb[k * c.incy];
      sgemv_kernel_n_avx2(&nr, n, alpha, ar, lda, x, incx, buf);
      for (int64_t k = 0; k < nr; ++k) yb[k * c.incy] = buf[k];
    } else {
      const float* xb = c.xs + r0 * c.incx;
      for (int64_t k = 0; k < nr; ++k) buf[k] = xb[k * c.incx];
      sgemv_kernel_t_avx2(&nr, n, alpha, ar, lda, buf, incy, y);
    }
  }
  mem_buffer_free(buf);
}

QVN_TARGET_NS_END
