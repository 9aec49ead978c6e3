// SGEMV of the many-core target: sixteen lanes, AVX-512F only, fused
// multiply-add. Strided vectors are staged on the stack, both of them, in
// column blocks of 128 and row blocks of 1000, the kernels see only
// contiguous vectors.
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
void t_pass(int64_t m, int64_t j, float alpha, const float* a, int64_t lda, const float* x,
            float* y) {
  const float* col[G];
  V acc[G];
  sgv::t_columns<V, G>(a, lda, j, col, acc);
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
    for (int k = 0; k < G; ++k)
      acc[k] = simd::fma_lead(xv, simd::load_partial<V>(col[k] + i, r), acc[k], r);
  }
  for (int k = 0; k < G; ++k)
    y[j + k] = __builtin_fmaf(alpha, simd::hsum<t_fold>(acc[k]), y[j + k]);
}

struct kern_n {
  static void run(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                  const int64_t* lda, const float* x, float* y) {
    sgemv_kernel_n_avx512_tkr(m, n, alpha, a, lda, x, y);
  }
};
struct kern_t {
  static void run(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                  const int64_t* lda, const float* x, float* y) {
    sgemv_kernel_t_avx512_tkr(m, n, alpha, a, lda, x, y);
  }
};

struct body {
  static void product(const sgv::call& c) {
    // With incy = 0 every staged copy of y[0] would keep only its own
    // update; the in-place loops add them all.
    if (c.incy == 0) return sgv::direct::run(c);
    gemv_stage_both<float, kern_n, kern_t>(c.notrans, c.m, c.n, &c.alpha, c.a, c.lda, c.x, c.incx,
                                           c.y, c.incy);
  }
};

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

void sgemv_avx512_tkr(QVN_SGEMV_ARGS) {
  sgv::run<sgv::pow_lanes16<sgv::pc16_mirror>, V, body>(trans, m, n, alpha, a, lda, x, incx, beta,
                                                        y, incy);
}

QVN_TARGET_NS_END
