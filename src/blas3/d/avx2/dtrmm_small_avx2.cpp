// The in-register DTRMM of the avx2 target for triangles of order 1 to 10:
// 4-wide groups of columns (side L) or rows (side R).
#include "blas3/framework/kset/dtrmm_small.h"

#include "blas3/framework/kset/dtrmm_small_members.h"

QVN_TARGET_NS_BEGIN

void dtrmm_small_avx2(const char* side, const char* uplo, const char* transa, const char* diag,
                      const int64_t* m, const int64_t* n, const double* alpha, int64_t lda,
                      const double* a, int64_t ldb, double* b) {
  dtrmm_small::entry<simd::f64x4>(side, uplo, transa, diag, m, n, alpha, lda, a, ldb, b);
  _mm256_zeroupper();
}

QVN_TARGET_NS_END
