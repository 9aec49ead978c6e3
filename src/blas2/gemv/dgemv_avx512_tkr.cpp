// DGEMV for the many-core target: AVX-512F only, fused 8-lane kernels behind
// the stack staging of both vectors.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_fma_kernels.h"

QVN_TARGET_NS_BEGIN

void dgemv_kernel_n_avx512_tkr(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_n_fma<simd::f64x8, dgemv_cols::rest, dgemv_rows::masked>(*m, *n, *alpha, a, *lda, x, 1, y);
}

// Passes of 8 columns apply their eight lanes to y one by one instead of
// summing them.
void dgemv_kernel_t_avx512_tkr(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_t8<dgemv_red_chain, dgemv_red_rot, false>(*m, *n, *alpha, a, *lda, x, y);
}

void dgemv_avx512_tkr(QVN_DGEMV_ARGS) {
  using route = gemv_route_both<gemv_kernel<dgemv_kernel_n_avx512_tkr>,
                                gemv_kernel<dgemv_kernel_t_avx512_tkr>>;
  gemv_contract<dgemv_pow_avx512_tkr, gemv_unit_vec<simd::f64x8>, route>(trans, m, n, alpha, a, lda,
                                                                         x, incx, beta, y, incy);
}

QVN_TARGET_NS_END
