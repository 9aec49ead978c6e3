// The leaf level of the mc3 DTRSM recursions: the diagonal-block packing
// with stored reciprocals, the unrolled solve kernels of both sides and the
// two leaf drivers.
//
// The packed triangle. A block of order n seen as a left-side solve
// T*Y = C (T = op(A) on side L, op(A) transposed on side R) is numbered in
// solve order (forward when T is lower, backward when upper), which makes
// it lower triangular in positions: L(a, b), a > b, and D(a) = 1/T(i, i)
// (1.0 for a unit diagonal). Positions go in groups of four; group g's slab
// is its update part (for each earlier position p, the pairs L(4g..4g+3,
// p)) then its diagonal part, ten pairs D0 L10 L20 L30 D1 L21 L31 D2 L32
// D3. Every value is stored twice (a 16-byte pair); padding positions of a
// short last group hold 0.0. Slab g holds 32g + 20 doubles.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"

namespace qvn {

// The fourteen arguments of the mc3 TRSM recursions and their leaves (the
// TRMM form with the DTRSM level table).
using dtrsm_rec_sig = void(const char* upper, const char* notrans, const char* trans_t,
                           const char* diag, const int64_t* m, const int64_t* n,
                           const double* alpha, const double* a, const int64_t* lda, double* b,
                           const int64_t* ldb, int64_t level, const int64_t* last_level,
                           const dtrsm_level* levels);

// The solve kernels: (rows, count, packed triangle, solution copy, copy
// stride, B, ldb, diagonal flag: 1 non-unit, anything else unit).
using dtrsm_kernel_sig = void(const int64_t* rows, const int64_t* cols, const double* packed,
                              double* copy, const int64_t* stride, double* b,
                              const int64_t* ldb, const int64_t* nonunit);

namespace mc3 {

// side ("L"/"l" left), uplo ("U"/"u" upper), transa ("N"/"n" plain), diag
// ("U"/"u" unit), order n, A, lda, destination of 16*G*(G-1) + 20*G
// doubles (G = ceil(n/4)).
void dtrsm_pack_diag_inv_mc3(const char* side, const char* uplo, const char* transa,
                             const char* diag, const int64_t* n, const double* a,
                             const int64_t* lda, double* packed);

// Side R, four rows of B at a time: (M4, N, ...). Upper: op(A) upper, B at
// B(0, 0), forward; lower: op(A) lower, B at B(M4-2, N-1), backward.
dtrsm_kernel_sig dtrsm_kernel_right_upper_mc3;
dtrsm_kernel_sig dtrsm_kernel_right_lower_mc3;
// Side L, four columns of B at a time: (rows, cols, ...). Upper: B at the
// block's last row, solved upwards; lower: B at its first row, downwards.
dtrsm_kernel_sig dtrsm_kernel_left_upper_mc3;
dtrsm_kernel_sig dtrsm_kernel_left_lower_mc3;

// X*op(A) = B (right, order n <= 32, m <= 512) and op(A)*X = B (left, order
// m <= 32, n <= 1000) for one diagonal block, alpha taken as 1.
dtrsm_rec_sig dtrsm_leaf_right_mc3;
dtrsm_rec_sig dtrsm_leaf_left_mc3;

}  // namespace mc3
}  // namespace qvn
