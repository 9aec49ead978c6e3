// SGEMV of the reproducibility mode on def and mc processors: the def design
// without alignment peels, so the result depends on sizes, values and
// increments only, never on where the data lie.
#include "blas2/gemv/sgemv_unfused.h"
#include "blas2/sgemv.h"

QVN_TARGET_NS_BEGIN

void sgemv_cbwr(QVN_SGEMV_ARGS) {
  sgv::unfused<simd::f32x4, false, sgv::strided_form::in_place>::gemv(trans, m, n, alpha, a, lda, x,
                                                                      incx, beta, y, incy);
}

QVN_TARGET_NS_END
