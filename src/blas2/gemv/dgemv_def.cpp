// DGEMV for the def target: SSE2, vector loops aligned on their reference
// element.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_def_body.h"

QVN_TARGET_NS_BEGIN

void dgemv_def(QVN_DGEMV_ARGS) {
  gemv_contract<dgemv_pow_sse2, gemv_unit_vec<simd::f64x2>, dgemv_def_product<true>>(
      trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

QVN_TARGET_NS_END
