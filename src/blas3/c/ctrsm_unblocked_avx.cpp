// The unblocked CTRSM solver of the avx target.
#include "blas3/c/ctrsm.h"
#include "blas3/c/ctrsm_unblocked_body.h"

QVN_TARGET_NS_BEGIN

void ctrsm_unblocked_avx(const char* side, const char* uplo, const char* transa, const char* diag,
                         const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, float* b, const int64_t* ldb) {
  ctrsm_body::unblocked<ctrsm_body::sums_avx4>(side, uplo, transa, diag, m, n, alpha, a, lda, b,
                                               ldb);
}

QVN_TARGET_NS_END
