// SSYMV of the def target: the four-lane build of the four-column sweep,
// peeling to a 16-byte boundary of y (SSE2).
#include "blas2/ssymv.h"
#include "blas2/symv/ssymv_sweep.h"

QVN_TARGET_NS_BEGIN

void ssymv_def(const char* uplo, const int64_t* n, const float* alpha, const float* a,
               const int64_t* lda, const float* x, const int64_t* incx, const float* beta, float* y,
               const int64_t* incy, int32_t) {
  sweep::run<simd::f32x4, true>(uplo, n, alpha, a, lda, x, incx, beta, y, incy);
}

QVN_TARGET_NS_END
