// SSYMV of the mc3 target: the four-lane sweep peeling to a 16-byte boundary
// of y, or, when the reproducibility mode is on, its address-blind road.
#include "blas2/ssymv.h"
#include "blas2/symv/ssymv_sweep.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void ssymv_cbwr_path_mc3(const char* uplo, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, const float* x, const int64_t* incx, const float* beta,
                         float* y, const int64_t* incy, int32_t) {
  sweep::run<simd::f32x4, false>(uplo, n, alpha, a, lda, x, incx, beta, y, incy);
}

void ssymv_mc3(const char* uplo, const int64_t* n, const float* alpha, const float* a,
               const int64_t* lda, const float* x, const int64_t* incx, const float* beta, float* y,
               const int64_t* incy, int32_t uplo_len) {
  if (*n == 0 || (*alpha == 0.0f && *beta == 1.0f)) return;
  if (cbwr_mode_get(1) != cbwr_off)
    return ssymv_cbwr_path_mc3(uplo, n, alpha, a, lda, x, incx, beta, y, incy, uplo_len);
  sweep::run<simd::f32x4, true>(uplo, n, alpha, a, lda, x, incx, beta, y, incy);
}

QVN_TARGET_NS_END
