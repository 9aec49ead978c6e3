// The twelve CTRSM case kernels of the mc3 target, one line each over the
// two side templates.
#include "blas3/c/mc3/ctrsm_case_mc3_body.h"

QVN_TARGET_NS_BEGIN

#define QVN_CTRSM_CASE_MC3(side, uplo, o, is_upper)                                              \
  void ctrsm_case_##side##_##uplo##_##o##_mc3(const char* diag, const int64_t* m,               \
                                               const int64_t* n, const float* alpha,            \
                                               const float* a, const int64_t* lda, float* b,    \
                                               const int64_t* ldb) {                            \
    ctrsm_mc3k::side##_kernel<is_upper, ctrsm_mc3k::op::o>(diag, m, n, alpha, a, lda, b, ldb); \
  }

QVN_CTRSM_CASE_MC3(right, upper, n, true)
QVN_CTRSM_CASE_MC3(right, upper, t, true)
QVN_CTRSM_CASE_MC3(right, upper, c, true)
QVN_CTRSM_CASE_MC3(right, lower, n, false)
QVN_CTRSM_CASE_MC3(right, lower, t, false)
QVN_CTRSM_CASE_MC3(right, lower, c, false)
QVN_CTRSM_CASE_MC3(left, upper, n, true)
QVN_CTRSM_CASE_MC3(left, upper, t, true)
QVN_CTRSM_CASE_MC3(left, upper, c, true)
QVN_CTRSM_CASE_MC3(left, lower, n, false)
QVN_CTRSM_CASE_MC3(left, lower, t, false)
QVN_CTRSM_CASE_MC3(left, lower, c, false)

#undef QVN_CTRSM_CASE_MC3

QVN_TARGET_NS_END
