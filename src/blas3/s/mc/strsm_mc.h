// The STRSM kernels and drivers of the mc target (SSSE3, four-lane single
// precision, no fused multiply-add), below the variant that validates the
// arguments and applies alpha where the road needs it.
//
//   left side   four recursive solvers cut the triangle into diagonal
//               blocks of at most 16 and update the rest with sgemm_mc;
//               four leaf kernels solve those blocks in place.
//   right side  four small-order kernels solve orders 1 to 8 directly;
//               four panel drivers solve a diagonal block of up to 128
//               columns in steps of 4 for up to 1024 rows, updating each
//               step through the blocked GEMM in its packed-operand mode.
//
// Case names: the triangle of A as stored, then the operation (op C of real
// data is op T). Every argument goes by address; the diag letter "U" or "u"
// (an exact byte compare) selects a unit diagonal, whose entries are never
// read, any other byte a true division by the diagonal entry. Nothing here
// checks an argument or tests the diagonal for zeros.
//
// Declarations only; the members are compiled for the mc target and live
// in qvn::mc. The scalar reference programs are in strsm_ref_mc.h.
#pragma once

#include <cstdint>

#include "blas3/s/kobj/sl3_kobj.h"

namespace qvn {
namespace mc {

// ---- right side, orders 0 to 8 -----------------------------------------------------------------
// (diag, m, n, alpha, A, lda, B, ldb): X*op(A) = alpha*B in place. n <= 0:
// nothing read or written; m <= 0: B untouched. Orders above 8 are solved
// by a plain loop in the same order of operations.
using strsm_right_small_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                                   const float* alpha, const float* a, const int64_t* lda,
                                   float* b, const int64_t* ldb);
strsm_right_small_sig strsm_right_small_upper_n_mc, strsm_right_small_lower_n_mc,
    strsm_right_small_upper_t_mc, strsm_right_small_lower_t_mc;
// The same four kernels under the case names the variant uses.
static constexpr strsm_right_small_sig& strsm_case_right_upper_n_mc = strsm_right_small_upper_n_mc;
static constexpr strsm_right_small_sig& strsm_case_right_lower_n_mc = strsm_right_small_lower_n_mc;
static constexpr strsm_right_small_sig& strsm_case_right_upper_t_mc = strsm_right_small_upper_t_mc;
static constexpr strsm_right_small_sig& strsm_case_right_lower_t_mc = strsm_right_small_lower_t_mc;

// ---- kernel-object rows ------------------------------------------------------------------------
// Copies row 0 or 1 of sl3_kobj_rows_mc into obj (the row index, the
// unrolls, the minimums, the B-panel count, the capability code and the
// twelve slots; nothing else). Returns 1 and writes nothing for any other
// row.
int32_t sl3_kobj_load_row_mc(int32_t row, skobj* obj);

// ---- right side, panel drivers -------------------------------------------------------------------
// (diag, m, n, alpha, A, lda, B, ldb, kobj): one diagonal block of n <= 128
// columns for all m rows (taken 1024 at a time). n < 5 goes to the small
// kernel unchanged; otherwise obj holds row 0 and a packed A area of 1024 x
// 128 floats (micro-panel stride 1024), which the driver overwrites.
using strsm_panel_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                             const float* alpha, const float* a, const int64_t* lda, float* b,
                             const int64_t* ldb, skobj* obj);
strsm_panel_sig strsm_panel_right_upper_n_mc, strsm_panel_right_lower_n_mc,
    strsm_panel_right_upper_t_mc, strsm_panel_right_lower_t_mc;

// ---- left side -----------------------------------------------------------------------------------
// (diag, m, n, A, lda, B, ldb): op(A)*X = B in place, B already scaled by
// alpha. m <= 0 or n <= 0: nothing read or written.
using strsm_left_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                            const float* a, const int64_t* lda, float* b, const int64_t* ldb);
// Leaf kernels (any order; the solvers pass at most 16 by 1000).
strsm_left_sig strsm_leaf_left_upper_n_mc, strsm_leaf_left_lower_n_mc, strsm_leaf_left_upper_t_mc,
    strsm_leaf_left_lower_t_mc;
// Recursive solvers: blocks of 128, then halves down to 16, sgemm_mc for
// the off-diagonal updates, 1000 columns at a time.
strsm_left_sig strsm_recursive_left_upper_n_mc, strsm_recursive_left_lower_n_mc,
    strsm_recursive_left_upper_t_mc, strsm_recursive_left_lower_t_mc;

// ---- unblocked, every case ------------------------------------------------------------------------
// (side, uplo, transa, diag, m, n, alpha, A, lda, B, ldb): letters compared
// case-insensitively (side "L", uplo "U", transa "N", diag "N" for
// non-unit); no work memory. alpha == 0 zeros B without reading A.
void strsm_unblocked_mc(const char* side, const char* uplo, const char* transa, const char* diag,
                        const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                        const int64_t* lda, float* b, const int64_t* ldb);

}  // namespace mc
}  // namespace qvn
