// The CTRSM of the mc target (SSSE3 processors): the variant, its left-side
// recursive solvers and leaf kernels, the right-side panel drivers and
// diagonal-block kernels, the solve without a work buffer, and the loader
// of a single-complex mc kernel-object row.
//
//   left side   ctrsm_mc scales B by alpha once, then a recursive solver
//               peels blocks of 128 (halves below) along the triangle,
//               updates the rest with cgemm_mc and ends in a leaf kernel
//               of order at most 8, 1000 columns at a time.
//   right side  orders up to 8 go whole to the diagonal-block kernel of the
//               case; larger triangles are cut into panels of 128 columns
//               and chunks of 192 rows, each solved by a panel driver in
//               blocks of 4 columns, the later panels brought up to date by
//               the blocked GEMM over the solved panel, packed negated.
//
// Arithmetic shared by every member: a complex product is four rounded
// single products, then one rounded subtraction (real part) and one rounded
// addition (imaginary part), never fused; a product is subtracted part by
// part, one at a time. Divisions by a diagonal element are formed in double
// (numerator z*conj(d) and |d|^2 in double, one quotient per part, rounded
// to single once). The column loops of the op T and op C kernels instead
// multiply by a reciprocal formed that way and rounded to single, and apply
// alpha last. Conjugation flips the sign bit of the imaginary part.
//
// The diag letter "U" or "u" means a unit diagonal (never read) in every
// kernel; any other byte a true division. Nothing here checks an argument
// or tests the diagonal.
//
// Declarations only; the members are compiled for the mc target and live
// in qvn::mc.
#pragma once

#include <cstdint>

#include "blas3/c/kobj/cl3_kobj.h"

namespace qvn {
namespace mc {

// ---- right side, diagonal blocks -------------------------------------------------------------
// (diag, m, n, alpha, A, lda, B, ldb): X*op(A) = alpha*B in place. n <= 0:
// nothing is read; m <= 0: B untouched. Orders 1 to 8 (1 to 4 for op C) are
// solved row by row with alpha applied as B is loaded; larger orders of op T
// and op C by a column loop (reciprocals in single, alpha last); larger
// orders of op N row by row like the small ones.
using ctrsm_case_right_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb);
ctrsm_case_right_sig ctrsm_case_right_upper_n_mc, ctrsm_case_right_lower_n_mc,
    ctrsm_case_right_upper_t_mc, ctrsm_case_right_lower_t_mc, ctrsm_case_right_upper_c_mc,
    ctrsm_case_right_lower_c_mc;

// ---- right side, panel drivers -----------------------------------------------------------------
// (diag, m, n, alpha, A, lda, B, ldb, kobj): one diagonal block of at most
// 128 columns, 192 rows at a time, in blocks of 4 columns; n <= 4 goes to
// the case kernel unchanged. kobj holds row 0 and a packed-A area of 192 x
// 128 complex elements (sliver stride 512), which the driver overwrites.
using ctrsm_panel_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                             const float* alpha, const float* a, const int64_t* lda, float* b,
                             const int64_t* ldb, ckobj* obj);
ctrsm_panel_sig ctrsm_panel_right_upper_n_mc, ctrsm_panel_right_lower_n_mc,
    ctrsm_panel_right_upper_t_mc, ctrsm_panel_right_lower_t_mc, ctrsm_panel_right_upper_c_mc,
    ctrsm_panel_right_lower_c_mc;

// ---- left side ---------------------------------------------------------------------------------
// (diag, m, n, A, lda, B, ldb): op(A)*X = B in place, B already scaled.
// m <= 0 or n <= 0: nothing read or written.
using ctrsm_left_sig = void(const char* diag, const int64_t* m, const int64_t* n, const float* a,
                            const int64_t* lda, float* b, const int64_t* ldb);
// Leaf kernels: any order (the solvers pass at most 8 by 1000). The op T
// and op C members sum their dot products in two lanes where B's layout
// allows, so their last bits follow the placement of B.
ctrsm_left_sig ctrsm_case_left_upper_n_mc, ctrsm_case_left_lower_n_mc,
    ctrsm_case_left_upper_t_mc, ctrsm_case_left_lower_t_mc, ctrsm_case_left_upper_c_mc,
    ctrsm_case_left_lower_c_mc;
// Recursive solvers: 1000 columns at a time, blocks of 128, halves (to a
// multiple of 8) below, cgemm_mc for the updates.
ctrsm_left_sig ctrsm_recursive_left_upper_n_mc, ctrsm_recursive_left_lower_n_mc,
    ctrsm_recursive_left_upper_t_mc, ctrsm_recursive_left_lower_t_mc,
    ctrsm_recursive_left_upper_c_mc, ctrsm_recursive_left_lower_c_mc;

// ---- every case without a work buffer ------------------------------------------------------------
// (side, uplo, transa, diag, m, n, alpha, A, lda, B, ldb): letters compared
// without regard to case (side "L", uplo "U", transa "N" then "T", diag "N"
// for non-unit). alpha 0 zeros B without reading it.
void ctrsm_unblocked_right_mc(const char* side, const char* uplo, const char* transa,
                              const char* diag, const int64_t* m, const int64_t* n,
                              const float* alpha, const float* a, const int64_t* lda, float* b,
                              const int64_t* ldb);

// ---- kernel-object rows --------------------------------------------------------------------------
// Copies row 0 or 1 of cl3_kobj_rows_mc into obj (row index, header cells,
// twelve slots; nothing else). Any other row: returns 1 and writes nothing.
int32_t cl3_kobj_load_row_mc(int32_t row, ckobj* obj);

}  // namespace mc
}  // namespace qvn
