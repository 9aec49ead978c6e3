// DGEMV for AVX: the two-lane kernels with separate roundings (shared with
// mc3) behind the stack staging of both vectors, and the reproducible path
// that the variant takes whenever the reproducibility mode is not OFF. Both
// paths compute the same bits; the path exists so that the mode's answer is
// honoured where the two could ever part.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_sse_kernels.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

QVN_DGEMV_PARITY_KERNELS(avx, false)

using dgemv_route_avx = dgemv_route_parity_avx;

void dgemv_cbwr_path_avx(QVN_DGEMV_ARGS) {
  gemv_contract<dgemv_pow_avx, gemv_unit_vec<simd::f64x4>, dgemv_route_avx>(trans, m, n, alpha, a, lda, x,
                                                                  incx, beta, y, incy);
}

void dgemv_avx(QVN_DGEMV_ARGS) {
  if (cbwr_mode_get(1) != cbwr_off) {
    dgemv_cbwr_path_avx(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
    return;
  }
  gemv_contract<dgemv_pow_avx, gemv_unit_vec<simd::f64x4>, dgemv_route_avx>(trans, m, n, alpha, a, lda, x,
                                                                  incx, beta, y, incy);
}

QVN_TARGET_NS_END
