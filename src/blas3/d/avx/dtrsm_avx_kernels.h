// The avx target's double-precision TRSM leaf: the two leaf drivers, the
// packing of the diagonal block and the 24 solve kernels over the packed
// triangle.
//
// Declarations only; the definitions live in the dtrsm_*_avx.cpp files of
// this folder, compiled with AVX and without FMA.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"
#include "blas3/framework/l3_kobj.h"

namespace qvn {

// A solve kernel: (order, count, packed triangle, work buffer, B at the
// kernel's region, ldb). Solves op(A)*X = B (left: order rows, count
// columns) or X*op(A) = B (right: count rows, order columns) in place,
// leaving the last panel's unknowns in the work buffer (order*W doubles).
using dtrsm_solve_sig = void(const int64_t* order, const int64_t* count, const double* packed,
                             double* work, double* b, const int64_t* ldb);

// A packing routine: (side, uplo, trans, diag, n, A, lda, packed).
using dtrsm_pack_sig = void(const char* side, const char* uplo, const char* trans,
                            const char* diag, const int64_t* n, const double* a,
                            const int64_t* lda, double* packed);

// A leaf driver: (upper flag, no-transpose flag, transpose flag (not read),
// diag, m, n, alpha (not read), A, lda, B, ldb, level index, last level (not
// read), level table, kernel object (not read)).
using dtrsm_leaf_sig = void(const char* upper, const char* opn, const char* opt,
                            const char* diag, const int64_t* m, const int64_t* n,
                            const double* alpha, const double* a, const int64_t* lda, double* b,
                            const int64_t* ldb, int64_t level, const int64_t* last_level,
                            const dtrsm_level* table, const l3_kobj<double>* obj);

namespace avx {

dtrsm_solve_sig dtrsm_solve_left_upper_recip_8_avx, dtrsm_solve_left_upper_recip_4_avx;
dtrsm_solve_sig dtrsm_solve_left_upper_div_8_avx, dtrsm_solve_left_upper_div_4_avx;
dtrsm_solve_sig dtrsm_solve_left_upper_unit_8_avx, dtrsm_solve_left_upper_unit_4_avx;
dtrsm_solve_sig dtrsm_solve_left_lower_recip_8_avx, dtrsm_solve_left_lower_recip_4_avx;
dtrsm_solve_sig dtrsm_solve_left_lower_div_8_avx, dtrsm_solve_left_lower_div_4_avx;
dtrsm_solve_sig dtrsm_solve_left_lower_unit_8_avx, dtrsm_solve_left_lower_unit_4_avx;
dtrsm_solve_sig dtrsm_solve_right_upper_recip_8_avx, dtrsm_solve_right_upper_recip_4_avx;
dtrsm_solve_sig dtrsm_solve_right_upper_div_8_avx, dtrsm_solve_right_upper_div_4_avx;
dtrsm_solve_sig dtrsm_solve_right_upper_unit_8_avx, dtrsm_solve_right_upper_unit_4_avx;
dtrsm_solve_sig dtrsm_solve_right_lower_recip_8_avx, dtrsm_solve_right_lower_recip_4_avx;
dtrsm_solve_sig dtrsm_solve_right_lower_div_8_avx, dtrsm_solve_right_lower_div_4_avx;
dtrsm_solve_sig dtrsm_solve_right_lower_unit_8_avx, dtrsm_solve_right_lower_unit_4_avx;

// The packed triangle with the reciprocals of the diagonal (also for a
// unit diagonal, which packs none) and with the diagonal itself.
dtrsm_pack_sig dtrsm_pack_diag_inv_avx;
dtrsm_pack_sig dtrsm_pack_diag_avx;

dtrsm_leaf_sig dtrsm_leaf_left_avx;
dtrsm_leaf_sig dtrsm_leaf_right_avx;

}  // namespace avx
}  // namespace qvn
