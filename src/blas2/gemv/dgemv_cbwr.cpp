// DGEMV of the reproducibility mode on def and mc processors: the def body
// without its alignment peel, so results never depend on addresses.
#include "blas2/dgemv.h"
#include "blas2/gemv/dgemv_def_body.h"

QVN_TARGET_NS_BEGIN

void dgemv_cbwr(QVN_DGEMV_ARGS) {
  gemv_contract<dgemv_pow_sse2, gemv_unit_vec<simd::f64x2>, dgemv_def_product<false>>(
      trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

QVN_TARGET_NS_END
