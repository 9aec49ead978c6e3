// SSYMV of the reproducible mode on the def and mc processors: the four-lane
// sweep without any peel, so the bits depend only on the values, n, uplo and
// whether both increments are 1 (the same bits as the mc3 reproducible road).
#include "blas2/ssymv.h"
#include "blas2/symv/ssymv_sweep.h"

QVN_TARGET_NS_BEGIN

void ssymv_cbwr(const char* uplo, const int64_t* n, const float* alpha, const float* a,
                const int64_t* lda, const float* x, const int64_t* incx, const float* beta,
                float* y, const int64_t* incy, int32_t) {
  sweep::run<simd::f32x4, false>(uplo, n, alpha, a, lda, x, incx, beta, y, incy);
}

QVN_TARGET_NS_END
