// DGEMV for AVX-512: fused 8-lane kernels behind the stack staging of both
// vectors.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_fma_kernels.h"

QVN_TARGET_NS_BEGIN

void dgemv_kernel_n_avx512(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_n_fma<simd::f64x8, dgemv_cols::halves, dgemv_rows::stepdown>(*m, *n, *alpha, a, *lda, x,
                                                                     1, y);
}

void dgemv_kernel_t_avx512(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_t8<dgemv_red_pairs, dgemv_red_pairs, true>(*m, *n, *alpha, a, *lda, x, y);
}

void dgemv_avx512(QVN_DGEMV_ARGS) {
  using route = gemv_route_both<gemv_kernel<dgemv_kernel_n_avx512>, gemv_kernel<dgemv_kernel_t_avx512>>;
  gemv_contract<dgemv_pow_avx512, gemv_unit_vec<simd::f64x8>, route>(trans, m, n, alpha, a, lda, x,
                                                                     incx, beta, y, incy);
}

QVN_TARGET_NS_END
