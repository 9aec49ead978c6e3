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

// The right-side upper case kernels: X*A = alpha*B and X*A^T = alpha*B.
// diag "U"/"u" is unit, every other byte non-unit.
void strsm_case_right_upper_n_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda, float* b,
                                  const int64_t* ldb);
void strsm_case_right_upper_t_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda, float* b,
                                  const int64_t* ldb);

// The recursive solvers (fifteen-argument form).
strsm_solver_sig strsm_recursive_left_mc3;
strsm_solver_sig strsm_recursive_right_mc3;

}  // namespace mc3
}  // namespace qvn
