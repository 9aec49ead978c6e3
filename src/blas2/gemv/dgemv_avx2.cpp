// DGEMV for AVX2: fused 4-lane kernels that take one vector with its
// increment; the other one is staged through one 4-KB buffer per call, and
// without a buffer the product is computed in place.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_fma_kernels.h"

QVN_TARGET_NS_BEGIN

void dgemv_kernel_n_avx2(QVN_DGEMV_KERNEL_INC_ARGS) {
  dgemv_n_fma<simd::f64x4, dgemv_cols::halves, dgemv_rows::masked>(*m, *n, *alpha, a, *lda, x,
                                                                   *inc, y);
}

void dgemv_kernel_t_avx2(QVN_DGEMV_KERNEL_INC_ARGS) { dgemv_t4(*m, *n, *alpha, a, *lda, x, *inc, y); }

void dgemv_avx2(QVN_DGEMV_ARGS) {
  using route = gemv_route_heap<gemv_kernel<dgemv_kernel_n_avx2>, gemv_kernel<dgemv_kernel_t_avx2>,
                                dgemv_direct_avx2>;
  gemv_contract<dgemv_pow_avx2, gemv_unit_vec<simd::f64x4>, route>(trans, m, n, alpha, a, lda, x,
                                                                   incx, beta, y, incy);
}

QVN_TARGET_NS_END
