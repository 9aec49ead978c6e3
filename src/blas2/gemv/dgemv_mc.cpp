// DGEMV for mc: two-lane kernels that read A only with aligned 16-byte loads
// (a column off a 16-byte boundary has its first row done alone), behind an
// 8-byte alignment gate with in-place column loops for misplaced arrays.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_sse_kernels.h"

QVN_TARGET_NS_BEGIN

void dgemv_kernel_n_evenlda_mc(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_n_sep<false, true>(*m, *n, *alpha, a, *lda, x, y);
}
void dgemv_kernel_n_oddlda_mc(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_n_sep<true, true>(*m, *n, *alpha, a, *lda, x, y);
}
void dgemv_kernel_t_evenlda_mc(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_t_pairs<false, true>(*m, *n, *alpha, a, *lda, x, y);
}
void dgemv_kernel_t_oddlda_mc(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_t_pairs<true, true>(*m, *n, *alpha, a, *lda, x, y);
}

void dgemv_mc(QVN_DGEMV_ARGS) {
  using kernels = dgemv_route_parity<gemv_kernel<dgemv_kernel_n_evenlda_mc>,
                                     gemv_kernel<dgemv_kernel_n_oddlda_mc>,
                                     gemv_kernel<dgemv_kernel_t_evenlda_mc>,
                                     gemv_kernel<dgemv_kernel_t_oddlda_mc>>;
  gemv_contract<dgemv_pow_sse2, gemv_unit_vec<simd::f64x2>, dgemv_route_mc<kernels>>(
      trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

QVN_TARGET_NS_END
