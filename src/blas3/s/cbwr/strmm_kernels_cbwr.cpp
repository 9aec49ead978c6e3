// The STRMM diagonal-block kernels of the reproducible mode.
#include "blas3/s/strmm_kernels_body.h"

QVN_TARGET_NS_BEGIN

#define QVN_STRMM_LEFT(name, c)                                                          \
  void name(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,   \
            const float* a, const int64_t* lda, float* b, const int64_t* ldb, int64_t) { \
    strmm_body::left<strmm_body::lcase::c, false>(diag, m, n, alpha, a, lda, b, ldb);      \
  }
QVN_STRMM_LEFT(strmm_diag_left_upper_n_cbwr, upper_n)
QVN_STRMM_LEFT(strmm_diag_left_lower_n_cbwr, lower_n)
QVN_STRMM_LEFT(strmm_diag_left_upper_t_cbwr, upper_t)
QVN_STRMM_LEFT(strmm_diag_left_lower_t_cbwr, lower_t)
#undef QVN_STRMM_LEFT

void strmm_diag_right_cbwr(QVN_STRXM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  strmm_body::right(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
