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

// Diagonal-block packers of the leaves: (side, uplo, transposition, diag
// letters, order n, A, lda, packed buffer). The triangle in solve order,
// blocks of 8 (side L, n a multiple of 8) or of 4 then single rows (side
// R); the diagonal as 1/d ("inv"), as d, or left out for a unit diagonal.
#define QVN_STRSM_PACK_ARGS                                                               \
  const char *side, const char *uplo, const char *transa, const char *diag, const int64_t *n, \
      const float *a, const int64_t *lda, float *packed
void strsm_pack_diag_inv_left_avx(QVN_STRSM_PACK_ARGS);
void strsm_pack_diag_left_avx(QVN_STRSM_PACK_ARGS);
void strsm_pack_diag_inv_right_avx(QVN_STRSM_PACK_ARGS);
void strsm_pack_diag_right_avx(QVN_STRSM_PACK_ARGS);

// Solve micro-kernels over a packed block. Side L: (rows m, a multiple of
// 8; columns n, a multiple of 8; packed; work; B; ldb), 8 x 8 tiles. Side
// R: (order n; rows m, a multiple of 16 or 8; packed; work; B; ldb), tiles
// of 4 columns by 16 or 8 rows. Work: 8 (or 16) floats per solved variable.
using strsm_solve_sig = void(const int64_t* m_or_n, const int64_t* n_or_m, const float* packed,
                             float* work, float* b, const int64_t* ldb);
strsm_solve_sig strsm_solve_left_fwd_inv_avx, strsm_solve_left_fwd_div_avx,
    strsm_solve_left_fwd_unit_avx, strsm_solve_left_bwd_inv_avx, strsm_solve_left_bwd_div_avx,
    strsm_solve_left_bwd_unit_avx;
strsm_solve_sig strsm_solve_right_fwd_inv_r16_avx, strsm_solve_right_fwd_inv_r8_avx,
    strsm_solve_right_fwd_div_r16_avx, strsm_solve_right_fwd_div_r8_avx,
    strsm_solve_right_fwd_unit_r16_avx, strsm_solve_right_fwd_unit_r8_avx,
    strsm_solve_right_bwd_inv_r16_avx, strsm_solve_right_bwd_inv_r8_avx,
    strsm_solve_right_bwd_div_r16_avx, strsm_solve_right_bwd_div_r8_avx,
    strsm_solve_right_bwd_unit_r16_avx, strsm_solve_right_bwd_unit_r8_avx;

// The leaf drivers (fifteen-argument form; alpha, count and the kernel
// object are not read, the work areas come from table[level]).
strsm_solver_sig strsm_leaf_left_avx;
strsm_solver_sig strsm_leaf_right_avx;

// The recursive solvers (fifteen-argument form).
strsm_solver_sig strsm_recursive_left_avx;
strsm_solver_sig strsm_recursive_right_avx;

}  // namespace avx
}  // namespace qvn
