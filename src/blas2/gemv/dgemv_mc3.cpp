// DGEMV for mc3: the two-lane kernels of the AVX target, compiled for SSE,
// behind the stack staging of both vectors.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_sse_kernels.h"

QVN_TARGET_NS_BEGIN

void dgemv_kernel_n_evenlda_mc3(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_n_sep<false, false>(*m, *n, *alpha, a, *lda, x, y);
}
void dgemv_kernel_n_oddlda_mc3(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_n_sep<true, false>(*m, *n, *alpha, a, *lda, x, y);
}
void dgemv_kernel_t_evenlda_mc3(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_t_pairs<false, false>(*m, *n, *alpha, a, *lda, x, y);
}
void dgemv_kernel_t_oddlda_mc3(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_t_pairs<true, false>(*m, *n, *alpha, a, *lda, x, y);
}

void dgemv_mc3(QVN_DGEMV_ARGS) {
  using route = dgemv_route_parity<gemv_kernel<dgemv_kernel_n_evenlda_mc3>,
                                   gemv_kernel<dgemv_kernel_n_oddlda_mc3>,
                                   gemv_kernel<dgemv_kernel_t_evenlda_mc3>,
                                   gemv_kernel<dgemv_kernel_t_oddlda_mc3>>;
  gemv_contract<dgemv_pow_sse2, gemv_unit_vec<simd::f64x2>, route>(trans, m, n, alpha, a, lda, x,
                                                                   incx, beta, y, incy);
}

QVN_TARGET_NS_END
