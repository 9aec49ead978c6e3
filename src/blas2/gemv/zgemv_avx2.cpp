// ZGEMV for the avx2 target (AVX2 with FMA, two elements per register): split products
// and the lane plan zplan_avx2 for the dot products of op T and C.
#include "blas2/zgemv.h"
#include "blas2/gemv/zgemv_kernels.h"

QVN_TARGET_NS_BEGIN
void zgemv_avx2(QVN_ZGEMV_PARAMS) {
  zgemv_impl::fma_driver<simd::f64x4>(trans, m, n, alpha, a, lda, x, incx, beta, y, incy,
                                   &zgemv_impl::zplan_avx2);
}
QVN_TARGET_NS_END
