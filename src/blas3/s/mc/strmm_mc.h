// The STRMM kernels and drivers of the mc target (SSSE3, four-lane single
// precision, no fused multiply-add).
//
//   right side  four small-order kernels do B := alpha*B*op(A) for orders
//               1 to 8 in place; four block drivers do one diagonal block of
//               up to 128 columns in steps of four columns, 512 rows at a
//               time, the off-diagonal part through the blocked GEMM on a
//               packed alpha-scaled copy of B.
//
// Case names: the triangle of A as stored, then the operation (op C of real
// data is op T). Every argument goes by address; the right-side kernels read
// diag "N" or "n" as a non-unit diagonal and any other byte as unit.
//
// Declarations only; the members are compiled for the mc target and live
// in qvn::mc. The scalar reference programs are in strmm_ref_mc.h.
#pragma once

#include <cstdint>

#include "blas3/s/kobj/sl3_kobj.h"

namespace qvn {
namespace mc {

// (diag, m, n, alpha, A, lda, B, ldb). n <= 0: nothing read or written;
// m <= 0: B untouched. Orders above 8 take a plain loop in the same order
// of operations.
using strmm_right_small_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                                   const float* alpha, const float* a, const int64_t* lda,
                                   float* b, const int64_t* ldb);
strmm_right_small_sig strmm_case_right_upper_n_mc, strmm_right_small_lower_n_mc,
    strmm_right_small_upper_t_mc, strmm_right_small_lower_t_mc;
// The same four kernels under the case names the variant uses.
static constexpr strmm_right_small_sig& strmm_case_right_lower_n_mc = strmm_right_small_lower_n_mc;
static constexpr strmm_right_small_sig& strmm_case_right_upper_t_mc = strmm_right_small_upper_t_mc;
static constexpr strmm_right_small_sig& strmm_case_right_lower_t_mc = strmm_right_small_lower_t_mc;

// (diag, m, n, alpha, A, lda, B, ldb, kobj): one diagonal block, n <= 128.
// n <= 4 goes to the small kernel unchanged; otherwise obj holds row 0 and
// a packed A area of min(m, 512) x 128 floats, which the driver overwrites.
using strmm_block_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                             const float* alpha, const float* a, const int64_t* lda, float* b,
                             const int64_t* ldb, skobj* obj);
strmm_block_sig strmm_panel_right_upper_n_mc, strmm_right_block_lower_n_mc,
    strmm_right_block_upper_t_mc, strmm_right_block_lower_t_mc;
// The same four drivers under the panel names the variant uses.
static constexpr strmm_block_sig& strmm_panel_right_lower_n_mc = strmm_right_block_lower_n_mc;
static constexpr strmm_block_sig& strmm_panel_right_upper_t_mc = strmm_right_block_upper_t_mc;
static constexpr strmm_block_sig& strmm_panel_right_lower_t_mc = strmm_right_block_lower_t_mc;

// Left-side leaf kernels: (diag, m, n, A, lda, B, ldb), B := op(A)*B in
// place, no alpha; diag "U" or "u" is unit, any other byte non-unit. m <= 0
// or n <= 0: nothing read or written.
using strmm_left_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                            const float* a, const int64_t* lda, float* b, const int64_t* ldb);
strmm_left_sig strmm_leaf_left_upper_n_mc, strmm_leaf_left_lower_n_mc, strmm_leaf_left_upper_t_mc,
    strmm_leaf_left_lower_t_mc;
// The same four kernels under the case names the splitters use.
static constexpr strmm_left_sig& strmm_case_left_upper_n_mc = strmm_leaf_left_upper_n_mc;
static constexpr strmm_left_sig& strmm_case_left_lower_n_mc = strmm_leaf_left_lower_n_mc;
static constexpr strmm_left_sig& strmm_case_left_upper_t_mc = strmm_leaf_left_upper_t_mc;
static constexpr strmm_left_sig& strmm_case_left_lower_t_mc = strmm_leaf_left_lower_t_mc;
// Recursive splitters, B := op(A)*B with B already scaled by alpha: the
// part of m - c rows (c = 128 above order 128, else half the order rounded
// down to a multiple of 16, at least 16) first, one SGEMM (alpha 1, beta 1)
// adding the other part's contribution to it, the part of c rows last;
// 1000 columns at a time, leaves of at most 16 rows.
strmm_left_sig strmm_recursive_left_upper_n_mc, strmm_recursive_left_lower_n_mc,
    strmm_recursive_left_upper_t_mc, strmm_recursive_left_lower_t_mc;

// (side, uplo, transa, diag, m, n, alpha, A, lda, B, ldb): every case,
// letters compared case-insensitively (side "L", uplo "U", transa "N", diag
// "N" for non-unit); no work memory. alpha == 0 zeros B without reading A
// or B.
void strmm_unblocked_mc(const char* side, const char* uplo, const char* transa, const char* diag,
                        const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                        const int64_t* lda, float* b, const int64_t* ldb);

}  // namespace mc
}  // namespace qvn
