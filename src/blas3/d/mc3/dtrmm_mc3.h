// Double-precision TRMM of the mc3 target below the variant: the plain-loop
// routine, the side-L and side-R recursions with their leaves, the small
// in-register multiplies and the panel-packed triangle kernels.
//
// B := alpha*op(A)*B (side L) or alpha*B*op(A) (side R) in place; A is
// triangular, column-major; integers are 64-bit signed, by address unless
// noted. No routine here allocates, validates or reports anything.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"

namespace qvn {

// The fourteen arguments of the mc3 TRMM recursions and their leaves: the
// upper, no-transpose and T flags (one character each, nonzero true), the diag
// letter, m, n, alpha, A, lda, B, ldb, the level this call runs at (by
// value), the index of the deepest level (by address) and the level table.
using dtrmm_rec_sig = void(const char* upper, const char* notrans, const char* trans_t,
                           const char* diag, const int64_t* m, const int64_t* n,
                           const double* alpha, const double* a, const int64_t* lda, double* b,
                           const int64_t* ldb, int64_t level, const int64_t* last_level,
                           const dtrmm_level* levels);

// The right-side small kernels: (diag, m, n, alpha, A, lda, B, ldb).
using dtrmm_right_small_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                                   const double* alpha, const double* a, const int64_t* lda,
                                   double* b, const int64_t* ldb);

// Panel-packed triangle multiply: (order h, columns p, packed triangle,
// broadcast buffer, B, ldb, unit flag).
using dtrmm_packmul_sig = void(const int64_t* h, const int64_t* p, const double* packed,
                               double* bcast, double* b, const int64_t* ldb,
                               const int64_t* unit);

namespace mc3 {

// Plain loops for any shape; side "L" or anything else (right), uplo "U"
// or lower, transa "N" or transposed, diag "N" or unit, via LSAME.
dtrxm11_sig dtrmm_unblocked_mc3;

// Side L, order m from 1 to 8, fully unrolled; the leading dimensions come
// by value, each before its array. Any other order leaves B unchanged.
void dtrmm_small_mc3(const char* side, const char* uplo, const char* transa, const char* diag,
                     const int64_t* m, const int64_t* n, const double* alpha, int64_t lda,
                     const double* a, int64_t ldb, double* b);

// B := alpha*B*op(A) for a triangle of any order: unrolled for orders 1 to
// 8, a column sweep above.
dtrmm_right_small_sig dtrmm_right_small_upper_n_mc3;
dtrmm_right_small_sig dtrmm_right_small_lower_n_mc3;
dtrmm_right_small_sig dtrmm_right_small_upper_t_mc3;
dtrmm_right_small_sig dtrmm_right_small_lower_t_mc3;

// X := U*X for the packed upper triangle U of order h (a multiple of 4 up
// to 64), whole groups of four columns; _n walks B down from its first
// row, _t up from its last (U then holds op(A) reversed).
dtrmm_packmul_sig dtrmm_packmul_n_mc3;
dtrmm_packmul_sig dtrmm_packmul_t_mc3;

// Copies the order-n block at a into the panel-packed upper triangle of
// n*(n+2)/2 doubles (n a multiple of 4; nothing written for n < 4).
void dtrmm_pack_tri_mc3(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                        const double* a, const int64_t* lda, double* buffer);

// The leaves of the recursions and the recursions themselves.
dtrmm_rec_sig dtrmm_leaf_left_mc3;
dtrmm_rec_sig dtrmm_right_small_select_mc3;
dtrmm_rec_sig dtrmm_recursive_left_mc3;
dtrmm_rec_sig dtrmm_recursive_right_mc3;

}  // namespace mc3
}  // namespace qvn
