// DTRMM of the avx2 target: the framework's triangular variant
// (blas3/framework/l3x_trxm_variant.h) over this target's policy.
#include "blas3/d/avx2/dl3_setup_avx2.h"
#include "blas3/framework/l3x_trxm_variant.h"

QVN_TARGET_NS_BEGIN
void dtrmm_avx2(const char* side, const char* uplo, const char* transa, const char* diag,
               const int64_t* m, const int64_t* n, const double* alpha, const double* a,
               const int64_t* lda, double* b, const int64_t* ldb, int32_t, int32_t, int32_t,
               int32_t) {
  l3x::trxm_variant<dl3x_policy_avx2, false>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}
QVN_TARGET_NS_END
