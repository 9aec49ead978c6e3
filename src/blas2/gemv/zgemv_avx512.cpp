// ZGEMV for the avx512 target (AVX-512, four elements per register): split products
// and the lane plan zplan_avx512 for the dot products of op T and C.
// GCC 12 builds its AVX-512 intrinsics on an "undefined" register that its
// own uninitialised-value analysis then reports; the values are never used.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "blas2/zgemv.h"
#include "blas2/gemv/zgemv_kernels.h"

QVN_TARGET_NS_BEGIN
void zgemv_avx512(QVN_ZGEMV_PARAMS) {
  zgemv_impl::fma_driver<simd::f64x8>(trans, m, n, alpha, a, lda, x, incx, beta, y, incy,
                                   &zgemv_impl::zplan_avx512);
}
QVN_TARGET_NS_END
