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
  sgv::t_columns<V, G>(a, lda, j, col, acc);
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
    for (int k = 0; k < G; ++k)
      acc[k] = simd::fma(xv, simd::load_partial<V>(col[k] + i, r), acc[k]);
  }
  for (int k = 0; k < G; ++k) {
    float* yj = ys + (j + k) * incy;
    *yj = __builtin_fmaf(alpha, simd::hsum<simd::hs_pairs_then_halves>(acc[k]), *yj);
  }
}

}  // namespace

void sgemv_kernel_n_avx2(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, const float* x, const int64_t* incx, float* y) {
  sgv::n_kernel<V, false>(*m, *n, *alpha, a, *lda, x + gemv_origin(*n, *incx), *incx, y);
}

void sgemv_kernel_t_avx2(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, const float* x, const int64_t* incy, float* y) {
  float* ys = y + gemv_origin(*n, *incy);
  int64_t j = 0;
  for (; j + 4 <= *n; j += 4) t_pass<4>(*m, j, *alpha, a, *lda, x, ys, *incy);
  if (*n & 2) t_pass<2>(*m, j, *alpha, a, *lda, x, ys, *incy), j += 2;
  if (*n & 1) t_pass<1>(*m, j, *alpha, a, *lda, x, ys, *incy);
}

namespace {

struct kern_n {
  static void run(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                  const int64_t* lda, const float* x, const int64_t* incx, float* y) {
    sgemv_kernel_n_avx2(m, n, alpha, a, lda, x, incx, y);
  }
};
struct kern_t {
  static void run(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                  const int64_t* lda, const float* x, const int64_t* incy, float* y) {
    sgemv_kernel_t_avx2(m, n, alpha, a, lda, x, incy, y);
  }
};

struct body {
  static void product(const sgv::call& c) {
    // incy = 0 never reaches the staging: copies of the one element would
    // keep only the last row's update.
    if (c.notrans && c.incy == 0) return sgv::direct::run(c);
    gemv_stage_heap<float, kern_n, kern_t, sgv::direct>("SGEMV", c.notrans, c.m, c.n, &c.alpha, c.a,
                                                        c.lda, c.x, c.incx, c.y, c.incy);
  }
};

}  // namespace

void sgemv_avx2(QVN_SGEMV_ARGS) {
  // Eight lanes seeded with y[0]: q(k) = l(k)*l(k+4), then (q0*q2)*(q1*q3).
  using power = gemv_pow_seeded<8, 16, gemv_pc_oct_quads>;
  sgv::run<power, V, body>(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

QVN_TARGET_NS_END
