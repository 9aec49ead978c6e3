// Single-precision triangular solve of the avx target: the plain-loop
// solver and the recursive solvers. Declarations only; each routine is
// compiled for avx in its own file here.
#pragma once

#include <cstdint>

#include "blas3/s/mc3/strsm_level.h"

namespace qvn {
namespace avx {

// B := alpha*inv(op(A))*B (side "L") or alpha*B*inv(op(A)) in plain column
// loops, dividing by a non-unit diagonal; letters compared without case.
void strsm_unblocked_avx(const char* side, const char* uplo, const char* transa, const char* diag,
                         const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, float* b, const int64_t* ldb);

// The recursive solvers (fifteen-argument form).
strsm_solver_sig strsm_recursive_left_avx;
strsm_solver_sig strsm_recursive_right_avx;

}  // namespace avx
}  // namespace qvn
