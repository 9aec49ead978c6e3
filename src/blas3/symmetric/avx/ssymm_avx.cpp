// SSYMM of the avx target: its beta scaler, block expanders, unblocked loops
// and blocked variant over sgemm_avx.
#include "blas3/s/sgemm.h"
#include "blas3/symmetric/ssymm_body.h"

QVN_TARGET_NS_BEGIN

void ssymm_beta_avx(const int64_t *m, const int64_t *n, const float *beta, float *c,
                  const int64_t *ldc) {
  symm_body::beta_scale(m, n, beta, c, ldc);
}
void ssymm_expand_a_avx(const int64_t *nb, const float *a, const int64_t *lda, float *w,
                      const float *alpha) {
  symm_body::expand<true>(nb, a, lda, w, alpha);
}
void ssymm_expand_b_avx(const int64_t *nb, const float *a, const int64_t *lda, float *w,
                      const float *alpha) {
  symm_body::expand<false>(nb, a, lda, w, alpha);
}
void ssymm_unblocked_avx(QVN_SYMM_UNBLOCKED_ARGS) {
  symm_body::unblocked<symm_body::rowsum::lanes16, true>(side, uplo, m, n, alpha, a, lda, b, ldb,
                                                            beta, c, ldc);
}

namespace {
constexpr symm_body::symm_row row = {&sgemm_avx, &ssymm_unblocked_avx, &ssymm_beta_avx,
                                     &ssymm_expand_a_avx, &ssymm_expand_b_avx};
}  // namespace

void ssymm_avx(QVN_SYMM_ARGS) {
  (void)lside;
  (void)luplo;
  symm_body::right_looking<row>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}

QVN_TARGET_NS_END
