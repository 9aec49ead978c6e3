// DGEMV for mc: two-lane kernels that read A only with aligned 16-byte loads
// (a column off a 16-byte boundary has its first row done alone), behind an
// 8-byte alignment gate with in-place column loops for misplaced arrays.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_sse_kernels.h"

QVN_TARGET_NS_BEGIN

QVN_DGEMV_PARITY_KERNELS(mc, true)

void dgemv_mc(QVN_DGEMV_ARGS) {
  gemv_contract<dgemv_pow_sse2, gemv_unit_vec<simd::f64x2>, dgemv_route_mc<dgemv_route_parity_mc>>(
      trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

QVN_TARGET_NS_END
