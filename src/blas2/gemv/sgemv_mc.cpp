// SGEMV of the mc target. Its design is the def member's and so are its results,
// bit for bit; this copy is compiled for SSSE3.
#include "blas2/gemv/sgemv_unfused.h"
#include "blas2/sgemv.h"

QVN_TARGET_NS_BEGIN

void sgemv_mc(QVN_SGEMV_ARGS) {
  sgv::unfused<simd::f32x4, true, sgv::strided_form::in_place>::gemv(trans, m, n, alpha, a, lda, x,
                                                                     incx, beta, y, incy);
}

QVN_TARGET_NS_END
