// SGEMV of the def target: four lanes, rows peeled to a 16-byte boundary,
// strided vectors walked in place.
#include "blas2/gemv/sgemv_unfused.h"
#include "blas2/sgemv.h"

QVN_TARGET_NS_BEGIN

void sgemv_def(QVN_SGEMV_ARGS) {
  sgv::unfused<simd::f32x4, true, sgv::strided_form::in_place>::gemv(trans, m, n, alpha, a, lda, x,
                                                                     incx, beta, y, incy);
}

QVN_TARGET_NS_END
