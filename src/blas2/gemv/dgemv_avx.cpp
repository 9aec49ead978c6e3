// DGEMV for AVX: the two-lane kernels with separate roundings (shared with
// mc3) behind the stack staging of both vectors, and the reproducible path
// that the variant takes whenever the reproducibility mode is not OFF. Both
// paths compute the same bits; the path exists so that the mode's answer is
// honoured where the two could ever part.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_sse_kernels.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void dgemv_kernel_n_evenlda_avx(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_n_sep<false, false>(*m, *n, *alpha, a, *lda, x, y);
}
void dgemv_kernel_n_oddlda_avx(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_n_sep<true, false>(*m, *n, *alpha, a, *lda, x, y);
}
void dgemv_kernel_t_evenlda_avx(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_t_pairs<false, false>(*m, *n, *alpha, a, *lda, x, y);
}
void dgemv_kernel_t_oddlda_avx(QVN_DGEMV_KERNEL_ARGS) {
  dgemv_t_pairs<true, false>(*m, *n, *alpha, a, *lda, x, y);
}

namespace {
using route = dgemv_route_parity<gemv_kernel<dgemv_kernel_n_evenlda_avx>,
                                 gemv_kernel<dgemv_kernel_n_oddlda_avx>,
                                 gemv_kernel<dgemv_kernel_t_evenlda_avx>,
                                 gemv_kernel<dgemv_kernel_t_oddlda_avx>>;
}  // namespace

void dgemv_cbwr_path_avx(QVN_DGEMV_ARGS) {
  gemv_contract<dgemv_pow_avx, gemv_unit_vec<simd::f64x4>, route>(trans, m, n, alpha, a, lda, x,
                                                                  incx, beta, y, incy);
}

void dgemv_avx(QVN_DGEMV_ARGS) {
  if (cbwr_mode_get(1) != cbwr_off) {
    dgemv_cbwr_path_avx(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
    return;
  }
  gemv_contract<dgemv_pow_avx, gemv_unit_vec<simd::f64x4>, route>(trans, m, n, alpha, a, lda, x,
                                                                  incx, beta, y, incy);
}

QVN_TARGET_NS_END
