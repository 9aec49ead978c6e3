// The in-register STRMM of the avx2 target for triangles of order 1 to 10:
// 8-wide groups of columns (side L) or rows (side R).
// The lane-0 moves of f32x8 first: the template names them qualified, so
// they must be declared before its definition.
#include "blas3/s/avx2/simd_first_f32x8.h"
//
#include "blas3/framework/kset/dtrmm_small.h"
#include "blas3/s/avx2/sl3_avx2.h"

QVN_TARGET_NS_BEGIN
void strmm_small_avx2(const char* side, const char* uplo, const char* transa, const char* diag,
                      const int64_t* m, const int64_t* n, const float* alpha, int64_t lda,
                      const float* a, int64_t ldb, float* b) {
  dtrmm_small::entry<simd::f32x8>(side, uplo, transa, diag, m, n, alpha, lda, a, ldb, b);
  _mm256_zeroupper();
}
QVN_TARGET_NS_END
