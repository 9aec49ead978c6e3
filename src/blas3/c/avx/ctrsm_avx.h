// The avx target's single-complex triangular solve: the variant, its two
// recursive solvers, the leaf drivers that solve one diagonal block each,
// the packing of a diagonal block with its reciprocal diagonal and the
// twelve solve micro-kernels over the packed block.
//
// Declarations only, so that baseline code (the dispatcher, tests) can name
// the members; the definitions are compiled for avx, without FMA.
//
// The packed block (what the packing writes and the micro-kernels stream
// front to back, complex values, real part first, no gaps): the rows (side
// left) or columns (side right) of X are numbered in the order they are
// solved, position s; c(i, j) is the coefficient of solved position j in the
// equation of position i, r(i) the reciprocal of the diagonal entry of
// position i (formed in double). Positions come in groups of G (4 left, 2
// right); per group its panel (for every earlier position j ascending, the
// G values c(Gg + t, j), t = 0..G-1), then its diagonal tile row by row
// (c(Gg + t, Gg + k), k < t, then r(Gg + t) unless the diagonal is unit);
// then any trailing positions (right side, odd order) as c(i, 0..i-1), r(i).
// Conjugation and transposition are resolved in the packing, so the kernels
// only multiply, add and subtract.
#pragma once

#include <cstdint>

#include "blas3/c/ctrsm.h"

namespace qvn {

// (order, count, packed block, work area, B at the first element solved,
// ldb). Left kernels: order a multiple of 4 rows, count a multiple of 8
// columns; right kernels: order columns, count a multiple of the strip
// height (16 or 8) rows. The work area holds order*64 bytes (left and the
// 8-row right kernels) or order*128 bytes (16-row right kernels).
using ctrsm_solve_avx_sig = void(const int64_t* order, const int64_t* count, const float* packed,
                                 float* work, float* b, const int64_t* ldb);

// (side, uplo, op, diag, n, A, lda, packed): uplo L lower, other letters
// upper; op T, C, other letters N; diag N non-unit, other letters unit;
// letters compared with bit 5 cleared. Left: n a multiple of 4.
using ctrsm_pack_avx_sig = void(const char* side, const char* uplo, const char* op,
                                const char* diag, const int64_t* n, const float* a,
                                const int64_t* lda, float* packed);

namespace avx {

// The two level records of ctrsm_avx for side left or right, op N or not,
// and m x n (block sizes and update orientation; the areas unset), and the
// sizes of the two work areas; the buffer asked for is their sum plus
// 16 KiB for the roundings of both areas to 4096 bytes.
void ctrsm_avx_levels(bool left, bool notrans, int64_t m, int64_t n, l3_block_level* lv,
                      int64_t* diag_bytes, int64_t* solve_bytes);

ctrsm_rec_sig ctrsm_recursive_left_avx, ctrsm_recursive_right_avx;
ctrsm_rec_sig ctrsm_leaf_left_avx, ctrsm_leaf_right_avx;

ctrsm_pack_avx_sig ctrsm_pack_diag_inv_left_avx, ctrsm_pack_diag_inv_right_avx;

// Left: upper = backward substitution (last row first), lower = forward.
ctrsm_solve_avx_sig ctrsm_solve_left_upper_recip_avx, ctrsm_solve_left_upper_unit_avx;
ctrsm_solve_avx_sig ctrsm_solve_left_lower_recip_avx, ctrsm_solve_left_lower_unit_avx;
// Right: upper = forward (column 0 first), lower = backward.
ctrsm_solve_avx_sig ctrsm_solve_right_upper_recip_m16_avx, ctrsm_solve_right_upper_recip_m8_avx;
ctrsm_solve_avx_sig ctrsm_solve_right_upper_unit_m16_avx, ctrsm_solve_right_upper_unit_m8_avx;
ctrsm_solve_avx_sig ctrsm_solve_right_lower_recip_m16_avx, ctrsm_solve_right_lower_recip_m8_avx;
ctrsm_solve_avx_sig ctrsm_solve_right_lower_unit_m16_avx, ctrsm_solve_right_lower_unit_m8_avx;

}  // namespace avx
}  // namespace qvn
