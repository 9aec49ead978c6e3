// The avx target's double-precision TRMM kernels: the unblocked fallback,
// the packing and packed multiply of the left leaf, the right-side small-N
// kernels and their selector, the in-register small path and the recursive
// splitters.
//
// Declarations only; the definitions live in the dtrmm_*_avx.cpp files of
// this folder, compiled with AVX and without FMA.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"

namespace qvn {
namespace avx {

// B := alpha*op(A)*B (side L) or alpha*B*op(A), plain column loops in
// place, every case (the standard eleven arguments by address).
dtrxm11_sig dtrmm_unblocked_avx;

// The in-register path for a triangle of order at most 10 (m on the left,
// n on the right): B := alpha*op(A)*B or alpha*B*op(A); lda and ldb by
// value, each in front of its matrix. alpha = 0 clears the m x n block.
void dtrmm_small_avx(const char* side, const char* uplo, const char* transa, const char* diag,
                     const int64_t* m, const int64_t* n, const double* alpha, int64_t lda,
                     const double* a, int64_t ldb, double* b);

// The left leaf's triangle packing: the order-n block (a multiple of 4) as
// n/4 panels of 4 rows of an upper triangle (op(A) lower stored with rows
// and columns reversed), n(n+2)/2 doubles.
void dtrmm_pack_tri_avx(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                        const double* a, const int64_t* lda, double* buffer);

// B := T*B in place for m (multiple of 4, at most 64) local rows and n/4
// groups of four columns, T packed by dtrmm_pack_tri_avx; local row r is row
// r of b (_n) or row -r (_t, b at the bottom row). work: 64*m bytes,
// 16-byte aligned, as is the packed triangle. unit: nonzero for a unit
// diagonal.
void dtrmm_packmul_n_avx(const int64_t* m, const int64_t* n, const double* packed, double* work,
                         double* b, const int64_t* ldb, const int64_t* unit);
void dtrmm_packmul_t_avx(const int64_t* m, const int64_t* n, const double* packed, double* work,
                         double* b, const int64_t* ldb, const int64_t* unit);

// The side-L leaf of the recursion: B := op(T)*B for one diagonal block (m
// at most 64) with alpha 1.0, in the work areas of levels[level]. Flags are
// bytes by address (upper, op(T) = T, transpose: not read).
void dtrmm_leaf_left_avx(const char* upper, const char* notrans, const char* trans_t,
                         const char* diag, const int64_t* m, const int64_t* n,
                         const double* alpha, const double* a, const int64_t* lda, double* b,
                         const int64_t* ldb, int64_t level, const int64_t* last_level,
                         const dtrmm_level* levels);

// B := alpha*B*op(A) for m rows and a triangle of order n: (diag, m, n,
// alpha, A, lda, B, ldb), all by address. _n: op(A) = A; _t: A^T.
using dtrmm_right_small_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                                   const double* alpha, const double* a, const int64_t* lda,
                                   double* b, const int64_t* ldb);
dtrmm_right_small_sig dtrmm_right_small_upper_n_avx;
dtrmm_right_small_sig dtrmm_right_small_lower_n_avx;
dtrmm_right_small_sig dtrmm_right_small_upper_t_avx;
dtrmm_right_small_sig dtrmm_right_small_lower_t_avx;

// The side-R leaf: picks one of the four by the upper and no-transpose flag
// bytes (the transpose flag is not read) and passes the rest on.
void dtrmm_right_small_select_avx(const char* upper, const char* notrans, const char* trans_t,
                                  const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb);

}  // namespace avx
}  // namespace qvn
