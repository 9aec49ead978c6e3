// SSYMM of the mc3 target: its beta scaler, block expanders, unblocked loops
// and blocked variant over sgemm_mc3.
#include "blas3/s/sgemm.h"
#include "blas3/symmetric/ssymm_body.h"

QVN_TARGET_NS_BEGIN

void ssymm_beta_mc3(const int64_t *m, const int64_t *n, const float *beta, float *c,
                  const int64_t *ldc) {
  symm_body::beta_scale(m, n, beta, c, ldc);
}
void ssymm_expand_a_mc3(const int64_t *nb, const float *a, const int64_t *lda, float *w,
                      const float *alpha) {
  symm_body::expand<true>(nb, a, lda, w, alpha);
}
void ssymm_expand_b_mc3(const int64_t *nb, const float *a, const int64_t *lda, float *w,
                      const float *alpha) {
  symm_body::expand<false>(nb, a, lda, w, alpha);
}
void ssymm_unblocked_mc3(QVN_SYMM_UNBLOCKED_ARGS) {
  symm_body::unblocked<symm_body::rowsum::lanes8, true>(side, uplo, m, n, alpha, a, lda, b, ldb,
                                                            beta, c, ldc);
}

namespace {
constexpr symm_body::symm_row row = {&sgemm_mc3, &ssymm_unblocked_mc3, &ssymm_beta_mc3,
                                     &ssymm_expand_a_mc3, &ssymm_expand_b_mc3};
}  // namespace

void ssymm_mc3(QVN_SYMM_ARGS) {
  (void)lside;
  (void)luplo;
  symm_body::right_looking<row>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}

QVN_TARGET_NS_END
