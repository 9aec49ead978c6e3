// SSYMV of the avx target: the eight-lane sweep peeling to a 32-byte
// boundary of y, or, when the reproducibility mode is on, its address-blind
// road (whose bits differ from the four-lane builds').
#include "blas2/ssymv.h"
#include "blas2/symv/ssymv_sweep.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void ssymv_cbwr_path_avx(const char* uplo, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, const float* x, const int64_t* incx, const float* beta,
                         float* y, const int64_t* incy, int32_t) {
  sweep::run<simd::f32x8, false>(uplo, n, alpha, a, lda, x, incx, beta, y, incy);
}

void ssymv_avx(const char* uplo, const int64_t* n, const float* alpha, const float* a,
               const int64_t* lda, const float* x, const int64_t* incx, const float* beta, float* y,
               const int64_t* incy, int32_t) {
  if (*n == 0 || (*alpha == 0.0f && *beta == 1.0f)) return;
  if (cbwr_mode_get(1) != cbwr_off) {
    ssymv_cbwr_path_avx(uplo, n, alpha, a, lda, x, incx, beta, y, incy, 1);
    return;
  }
  sweep::run<simd::f32x8, true>(uplo, n, alpha, a, lda, x, incx, beta, y, incy);
}

QVN_TARGET_NS_END
