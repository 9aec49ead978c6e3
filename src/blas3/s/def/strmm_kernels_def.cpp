// The STRMM diagonal-block kernels of the def target (reproducibility mode OFF).
#include "blas3/s/strmm_kernels_body.h"

QVN_TARGET_NS_BEGIN

#define QVN_STRMM_LEFT(name, c)                                                          \
  void name(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,   \
            const float* a, const int64_t* lda, float* b, const int64_t* ldb, int64_t) { \
    strmm_body::left<strmm_body::lcase::c, true>(diag, m, n, alpha, a, lda, b, ldb);      \
  }
QVN_STRMM_LEFT(strmm_diag_left_upper_n_def, upper_n)
QVN_STRMM_LEFT(strmm_diag_left_lower_n_def, lower_n)
QVN_STRMM_LEFT(strmm_diag_left_upper_t_def, upper_t)
QVN_STRMM_LEFT(strmm_diag_left_lower_t_def, lower_t)
#undef QVN_STRMM_LEFT

void strmm_diag_right_def(QVN_STRXM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  strmm_body::right(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
