// The STRSM diagonal-block kernels, the unblocked solve and the subnormal
// test of the def target (reproducibility mode OFF).
#include "blas3/s/strsm_kernels_body.h"

QVN_TARGET_NS_BEGIN

void strsm_diag_left_upper_n_def(QVN_STRXM_ARGS) {
  (void)side, (void)uplo, (void)transa, (void)alpha, (void)side_len, (void)uplo_len,
      (void)transa_len, (void)diag_len;
  strsm_body::left_n<true>(diag, m, n, a, lda, b, ldb);
}
void strsm_diag_left_lower_n_def(QVN_STRXM_ARGS) {
  (void)side, (void)uplo, (void)transa, (void)alpha, (void)side_len, (void)uplo_len,
      (void)transa_len, (void)diag_len;
  strsm_body::left_n<false>(diag, m, n, a, lda, b, ldb);
}
void strsm_diag_left_t_def(QVN_STRXM_ARGS) {
  (void)side, (void)transa, (void)alpha, (void)side_len, (void)uplo_len, (void)transa_len,
      (void)diag_len;
  strsm_body::left_t<true>(uplo, diag, m, n, a, lda, b, ldb);
}
void strsm_diag_right_def(QVN_STRXM_ARGS) {
  (void)alpha, (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  (void)LSAME(side, "L");
  strsm_body::right(uplo, transa, diag, m, n, a, lda, b, ldb);
}
void strsm_unblocked_def(QVN_STRXM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  strsm_body::unblocked<true>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}
int32_t svec_any_subnormal_def(const int64_t* c, const float* x, const int64_t* s) {
  return strsm_body::any_subnormal(c, x, s);
}

QVN_TARGET_NS_END
