// SSYMM of the def target: its beta scaler, block expanders, unblocked loops
// and blocked variant over sgemm_def.
#include "blas3/s/sgemm.h"
#include "blas3/symmetric/ssymm_body.h"

QVN_TARGET_NS_BEGIN

void ssymm_beta_def(const int64_t *m, const int64_t *n, const float *beta, float *c,
                  const int64_t *ldc) {
  symm_body::beta_scale(m, n, beta, c, ldc);
}
void ssymm_expand_a_def(const int64_t *nb, const float *a, const int64_t *lda, float *w,
                      const float *alpha) {
  symm_body::expand<true>(nb, a, lda, w, alpha);
}
void ssymm_expand_b_def(const int64_t *nb, const float *a, const int64_t *lda, float *w,
                      const float *alpha) {
  symm_body::expand<false>(nb, a, lda, w, alpha);
}
void ssymm_unblocked_def(QVN_SYMM_UNBLOCKED_ARGS) {
  symm_body::unblocked<symm_body::rowsum::lanes8_aligned, false>(side, uplo, m, n, alpha, a, lda, b, ldb,
                                                            beta, c, ldc);
}

namespace {
constexpr symm_body::symm_row row = {&sgemm_def, &ssymm_unblocked_def, &ssymm_beta_def,
                                     &ssymm_expand_a_def, &ssymm_expand_b_def};
}  // namespace

void ssymm_recursive_def(const char *side, const char *uplo, const int64_t *m, const int64_t *n,
                       const float *alpha, const float *a, const int64_t *lda, float *w,
                       const float *b, const int64_t *ldb, const float *beta, float *c,
                       const int64_t *ldc) {
  symm_body::recursive<row>(side, uplo, m, n, alpha, a, lda, w, b, ldb, beta, c, ldc);
}
void ssymm_def(QVN_SYMM_ARGS) {
  (void)lside;
  (void)luplo;
  symm_body::row_blocked<row>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}

QVN_TARGET_NS_END
