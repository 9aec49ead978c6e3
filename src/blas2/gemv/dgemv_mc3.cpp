// DGEMV for mc3: the two-lane kernels of the AVX target, compiled for SSE,
// behind the stack staging of both vectors.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_sse_kernels.h"

QVN_TARGET_NS_BEGIN

QVN_DGEMV_PARITY_KERNELS(mc3, false)

void dgemv_mc3(QVN_DGEMV_ARGS) {
  using route = dgemv_route_parity_mc3;
  gemv_contract<dgemv_pow_sse2, gemv_unit_vec<simd::f64x2>, route>(trans, m, n, alpha, a, lda, x,
                                                                   incx, beta, y, incy);
}

QVN_TARGET_NS_END
