// DTRSM of the avx512_tkr target: the framework's triangular variant
// (blas3/framework/l3x_trxm_variant.h) over this target's policy.
#include "blas3/d/avx512_tkr/dl3_setup_avx512_tkr.h"
#include "blas3/framework/l3x_trxm_variant.h"

QVN_TARGET_NS_BEGIN
void dtrsm_avx512_tkr(const char* side, const char* uplo, const char* transa, const char* diag,
               const int64_t* m, const int64_t* n, const double* alpha, const double* a,
               const int64_t* lda, double* b, const int64_t* ldb, int32_t, int32_t, int32_t,
               int32_t) {
  l3x::trxm_variant<dl3x_policy_avx512_tkr, true>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}
QVN_TARGET_NS_END
