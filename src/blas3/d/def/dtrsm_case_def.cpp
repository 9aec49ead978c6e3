// DTRSM diagonal-block solvers of the def target, the def copy: its sum loops may first step B to a 16-byte boundary.
#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrsm_case_body.h"

QVN_TARGET_NS_BEGIN

#define QVN_CASE(name, upper, trans)                                                        \
  void name(const char* diag, const int64_t* m, const int64_t* n, const double* alpha,      \
            const double* a, const int64_t* lda, double* b, const int64_t* ldb, int64_t) { \
    trsm_case::case_kernel<true, upper, trans>(diag, m, n, alpha, a, lda, b, ldb);           \
  }
QVN_CASE(dtrsm_kernel_left_upper_n_even_def, true, false)
QVN_CASE(dtrsm_kernel_left_upper_n_odd_def, true, false)
QVN_CASE(dtrsm_kernel_left_lower_n_even_def, false, false)
QVN_CASE(dtrsm_kernel_left_lower_n_odd_def, false, false)
QVN_CASE(dtrsm_kernel_left_upper_t_even_def, true, true)
QVN_CASE(dtrsm_kernel_left_upper_t_odd_def, true, true)
QVN_CASE(dtrsm_kernel_left_lower_t_even_def, false, true)
QVN_CASE(dtrsm_kernel_left_lower_t_odd_def, false, true)
#undef QVN_CASE

void dtrsm_diag_solve_def(QVN_DTRXM_ARGS) { trsm_case::diag_solve<true>(QVN_DTRXM_FWD); }

QVN_TARGET_NS_END
