// The recursive DTRSM of the avx2 kernel set: the front, the recursive
// solvers of each side, their leaf steps, the leaf's packed triangle and
// fixed-block solve kernels, and the unblocked solver that takes the leaves'
// leftover rows and columns (and the whole solve when no work buffer can be
// had).
//
// Packed solve-order triangle. Solve position p stands for row (side L) or
// column (side R) idx(p) of the triangle: idx(p) = p when the substitution
// runs forward (side L with op(A) lower, side R with op(A) upper), n-1-p
// otherwise. T[p][q] (q < p) is the coefficient of the value at position q
// in the equation of position p: op(A)[idx(p)][idx(q)] on side L,
// op(A)[idx(q)][idx(p)] on side R. For each full group g of four positions:
// the 4g earlier positions q in order, four values T[4g..4g+3][q] each;
// then the group's own triangle row by row (T[4g+p'][4g..4g+p'-1], then the
// diagonal value unless the diagonal is unit). The 0 to 3 remaining
// positions p follow one at a time: T[p][0..p-1], then the diagonal value.
// The diagonal value is 1/D (reciprocal packer) or D itself.
//
// Every solve kernel computes each position as
// ((b - T[p][0]*x0) - T[p][1]*x1) - ... with one fused step per term in
// increasing q, then multiplies by the packed reciprocal, divides by the
// packed diagonal, or does nothing (unit).
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"
#include "blas3/framework/dl3x_members.h"

namespace qvn {

// (side, uplo, trans, diag, n, a, lda, buf): letters read by their first
// character, case ignored ("L" side, "L" uplo lower, "T" transposed, "N"
// non-unit; anything else the other choice).
using dtrsm_pack_diag_sig = void(const char* side, const char* uplo, const char* trans,
                                 const char* diag, const int64_t* n, const double* a,
                                 const int64_t* lda, double* buf);
// (order, count, packed, scratch, b, ldb): side L solves count columns of
// an order x count block (only order/4*4 rows), side R count rows of a
// count x order block; count is a multiple of the member's width.
using dtrsm_solve_sig = void(const int64_t* order, const int64_t* count, const double* packed,
                             double* scratch, double* b, const int64_t* ldb);

namespace avx2 {
dtrsm_pack_diag_sig dtrsm_pack_diag_inv_avx2, dtrsm_pack_diag_avx2;
dtrsm_solve_sig dtrsm_solve_left_upper_recip_8_avx2, dtrsm_solve_left_upper_recip_4_avx2,
    dtrsm_solve_left_upper_div_8_avx2, dtrsm_solve_left_upper_div_4_avx2,
    dtrsm_solve_left_upper_unit_8_avx2, dtrsm_solve_left_upper_unit_4_avx2,
    dtrsm_solve_left_lower_recip_8_avx2, dtrsm_solve_left_lower_recip_4_avx2,
    dtrsm_solve_left_lower_div_8_avx2, dtrsm_solve_left_lower_div_4_avx2,
    dtrsm_solve_left_lower_unit_8_avx2, dtrsm_solve_left_lower_unit_4_avx2,
    dtrsm_solve_right_upper_recip_8_avx2, dtrsm_solve_right_upper_recip_4_avx2,
    dtrsm_solve_right_upper_div_8_avx2, dtrsm_solve_right_upper_div_4_avx2,
    dtrsm_solve_right_upper_unit_8_avx2, dtrsm_solve_right_upper_unit_4_avx2,
    dtrsm_solve_right_lower_recip_8_avx2, dtrsm_solve_right_lower_recip_4_avx2,
    dtrsm_solve_right_lower_div_8_avx2, dtrsm_solve_right_lower_div_4_avx2,
    dtrsm_solve_right_lower_unit_8_avx2, dtrsm_solve_right_lower_unit_4_avx2;
// The unblocked solver: the eleven DTRSM arguments by address; "L", "U",
// "N" (transa) and "N" (diag) in either case, anything else the other
// choice. Needs no memory.
dtrxm11_sig dtrsm_diag_solve_avx2;
// The leaf steps and recursive solvers (the fifteen-argument form).
dtrsm_rec_solver_sig dtrsm_step_left_avx2, dtrsm_step_right_avx2;
dtrsm_rec_solver_sig dtrsm_recursive_left_avx2, dtrsm_recursive_right_avx2;
// The front: the eleven DTRSM arguments.
dtrxm11_sig dtrsm_recursive_avx2;
}  // namespace avx2

}  // namespace qvn
