// Single-precision triangular solve of the mc3 target: the plain-loop
// solver, the case kernels and the leaf drivers the recursive solvers end
// in, and the recursive solvers themselves. Declarations only; each routine
// is compiled for mc3 in its own file here.
#pragma once

#include <cstdint>

#include "blas3/s/mc3/strsm_level.h"

namespace qvn {
namespace mc3 {

// B := alpha*inv(op(A))*B (side "L") or alpha*B*inv(op(A)) in plain column
// loops, dividing by a non-unit diagonal; letters compared without case.
void strsm_unblocked_mc3(const char* side, const char* uplo, const char* transa, const char* diag,
                         const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, float* b, const int64_t* ldb);

// The small-triangle kernels: (diag, m, n, alpha, a, lda, b, ldb), all by
// address; diag "U"/"u" is unit, every other byte non-unit. Right side:
// X*op(A) = alpha*B, A of order n. Left side: op(A)*X = B, A of order m,
// alpha not read.
#define QVN_STRSM_KERNEL_ARGS                                                            \
  const char *diag, const int64_t *m, const int64_t *n, const float *alpha, const float *a, \
      const int64_t *lda, float *b, const int64_t *ldb
#define QVN_STRSM_KERNEL_FWD diag, m, n, alpha, a, lda, b, ldb
using strsm_kernel_sig = void(QVN_STRSM_KERNEL_ARGS);
strsm_kernel_sig strsm_case_right_upper_n_mc3;
strsm_kernel_sig strsm_case_right_upper_t_mc3;
strsm_kernel_sig strsm_solve_right_lower_n_mc3;
strsm_kernel_sig strsm_solve_right_lower_t_mc3;
strsm_kernel_sig strsm_solve_left_upper_n_mc3;
strsm_kernel_sig strsm_solve_left_upper_t_mc3;
strsm_kernel_sig strsm_solve_left_lower_n_mc3;
strsm_kernel_sig strsm_solve_left_lower_t_mc3;

// The leaf drivers: the first eleven arguments of the solvers' form. A
// non-unit diagonal holding a subnormal value goes to the plain-loop
// solver, everything else to the kernel of the case.
#define QVN_STRSM_LEAF_ARGS                                                                   \
  const char *upper, const char *notrans, const char *trans_t, const char *diag,               \
      const int64_t *m, const int64_t *n, const float *alpha, const float *a, const int64_t *lda, \
      float *b, const int64_t *ldb
void strsm_leaf_left_mc3(QVN_STRSM_LEAF_ARGS);
void strsm_leaf_right_mc3(QVN_STRSM_LEAF_ARGS);

// The recursive solvers (fifteen-argument form).
strsm_solver_sig strsm_recursive_left_mc3;
strsm_solver_sig strsm_recursive_right_mc3;

}  // namespace mc3
}  // namespace qvn
