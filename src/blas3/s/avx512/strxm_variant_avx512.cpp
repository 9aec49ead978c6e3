// STRSM and STRMM of the avx512 target: the framework's triangular variant
// (blas3/framework/l3x_trxm_variant.h) over this target's policy.
#include "blas3/framework/l3x_trxm_variant.h"
#include "blas3/s/avx512/sl3_setup_avx512.h"

QVN_TARGET_NS_BEGIN
void strsm_avx512(const char* side, const char* uplo, const char* transa, const char* diag,
                  const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                  const int64_t* lda, float* b, const int64_t* ldb, int32_t, int32_t, int32_t,
                  int32_t) {
  l3x::trxm_variant<sl3x_policy_avx512, true>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_avx512(const char* side, const char* uplo, const char* transa, const char* diag,
                  const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                  const int64_t* lda, float* b, const int64_t* ldb, int32_t, int32_t, int32_t,
                  int32_t) {
  l3x::trxm_variant<sl3x_policy_avx512, false>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}
QVN_TARGET_NS_END
