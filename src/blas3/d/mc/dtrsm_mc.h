// The leaf level of the mc DTRSM: the leaf drivers that the recursive
// solvers call for every diagonal block they do not cut further, the pack
// of the leaf's triangle and the solve kernels.
//
// The pack (dtrsm_pack_diag_inv_mc) stores the triangle as an upper
// triangle U in 4x4 blocks of 16-byte pairs (each value twice), block column
// after block column: first the rectangle above the diagonal block, row by
// row (four pairs a row), then the diagonal block's ten pairs row by row,
// each row's reciprocal diagonal first. Forward layout: U is the triangle
// in its own order; backward: with both indices reversed, so the kernels
// always solve in U's order. Block column J starts 128*J*(J-1) + 160*J
// bytes in; the pack of order n takes 128*nb^2 + 32*nb bytes, nb = ceil(n/4)
// (8448 bytes for n = 32). Positions past n hold 0.0.
//
// The kernels solve strips of four rows (right side) or four columns (left
// side) against the pack, keeping a copy of every solved value in a work
// area (aligned pairs, one stretch of `stride` doubles per strip). Every
// solved value is x = (b - s)*r, s = (+0.0 + t(0)*x(0)) + t(1)*x(1) + ...
// over the earlier unknowns in increasing order, each product and sum
// rounded on its own; with a unit diagonal (flag other than 1) x = b - s.
//
// Declarations only: the members are compiled for the mc target and live
// in qvn::mc.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"
#include "blas3/framework/l3_kobj.h"

namespace qvn {
namespace mc {

// side "L"/"l": left, else right; uplo "U"/"u": A upper; trans "N"/"n":
// op(A) = A; diag "U"/"u": unit (1.0 stored, A's diagonal not read). buf is
// 16-byte aligned. n <= 0 writes nothing.
void dtrsm_pack_diag_inv_mc(const char* side, const char* uplo, const char* trans,
                            const char* diag, const int64_t* n, const double* a,
                            const int64_t* lda, double* buf);

// (rows, columns, pack, work area, strip stride, B, ldb, diagonal flag).
// Right side: solves X*op(A) = B for 4*floor(rows/4) rows, columns = order;
// upper: column 0 first, B at row 0 of column 0; lower: column N-1 first,
// B at row 4S-2 of column N-1 (S the number of strips).
// Left side: solves op(A)*X = B for `rows` rows (a multiple of 4) and
// 4*floor(columns/4) columns; lower: B at the first row, solved downward;
// upper: B at the last row, solved upward.
using dtrsm_kernel_mc_sig = void(const int64_t* rows, const int64_t* cols, const double* pack,
                                 double* work, const int64_t* stride, double* b,
                                 const int64_t* ldb, const int64_t* diag_flag);
dtrsm_kernel_mc_sig dtrsm_kernel_right_upper_mc, dtrsm_kernel_right_lower_mc,
    dtrsm_kernel_left_upper_mc, dtrsm_kernel_left_lower_mc;

// The leaf drivers, with the fifteen arguments of the recursive solvers:
// (upper, no-transpose, T-letter flag bytes; diag; m; n; alpha (not read);
// A; lda; B; ldb; level index; last index (not read); level table; kernel
// object (not read)). They solve in place with alpha 1 in the pack and work
// areas of the selected level record (tri_area: 8448 bytes; panel_area:
// the kernels' work area).
using dtrsm_leaf_mc_sig = void(const char* upper, const char* notrans, const char* tletter,
                               const char* diag, const int64_t* m, const int64_t* n,
                               const double* alpha, const double* a, const int64_t* lda,
                               double* b, const int64_t* ldb, int64_t level,
                               const int64_t* last, dtrsm_level* table, l3_kobj<double>* kobj);
dtrsm_leaf_mc_sig dtrsm_leaf_right_mc, dtrsm_leaf_left_mc;

}  // namespace mc
}  // namespace qvn
