// SSYMM of the mc target: its beta scaler, block expanders, unblocked loops
// and blocked variant over sgemm_mc.
#include "blas3/s/sgemm.h"
#include "blas3/symmetric/ssymm_body.h"

QVN_TARGET_NS_BEGIN

void ssymm_beta_mc(const int64_t *m, const int64_t *n, const float *beta, float *c,
                  const int64_t *ldc) {
  symm_body::beta_scale(m, n, beta, c, ldc);
}
void ssymm_expand_a_mc(const int64_t *nb, const float *a, const int64_t *lda, float *w,
                      const float *alpha) {
  symm_body::expand<true>(nb, a, lda, w, alpha);
}
void ssymm_expand_b_mc(const int64_t *nb, const float *a, const int64_t *lda, float *w,
                      const float *alpha) {
  symm_body::expand<false>(nb, a, lda, w, alpha);
}
void ssymm_unblocked_mc(QVN_SYMM_UNBLOCKED_ARGS) {
  symm_body::unblocked<symm_body::rowsum::lanes8_aligned, false>(side, uplo, m, n, alpha, a, lda, b, ldb,
                                                            beta, c, ldc);
}

namespace {
constexpr symm_body::symm_row row = {&sgemm_mc, &ssymm_unblocked_mc, &ssymm_beta_mc,
                                     &ssymm_expand_a_mc, &ssymm_expand_b_mc};
}  // namespace

void ssymm_mc(QVN_SYMM_ARGS) {
  (void)lside;
  (void)luplo;
  symm_body::right_looking<row>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}

QVN_TARGET_NS_END
