// Double-precision triangular multiply (DTRMM) of the mc target (SSSE3
// processors): the routines below the variant dtrmm_mc.
//
//   side L, order <= 8   dtrmm_small_mc: the whole product in registers
//   side L, order >= 9   dtrmm_recursive_left_<case>_mc: row splits with
//                        DGEMM couplings down to leaves of at most 64 rows,
//                        whose triangle is packed (dtrmm_pack_tri_mc) and
//                        multiplied in by dtrmm_packmul_<upper|lower>_mc;
//                        the leaves' edges go through dtrmm_tri_mul_mc
//   side R, order <= 8   dtrmm_right_small_<case>_mc
//   side R, blocks       dtrmm_right_block_upper_n_mc, dtrmm_right_block_lower_t_mc
//                        (op(A) upper: groups of four from the right) and
//                        dtrmm_diag_block_right_lower_n_mc,
//                        dtrmm_diag_block_right_upper_t_mc (op(A) lower:
//                        groups of four from the left)
//   no work buffer       dtrmm_unblocked_mc: plain loops, every case
//
// Cases carry their names: <triangle as stored>_<op>, op C of real data
// being op T. Arithmetic: every product is rounded before it is added (no
// fused multiply-add), and each routine fixes its order of additions; the
// scalar reference programs are in dtrmm_ref_mc.h. Nothing here checks an
// argument or reports anything: the variant has validated them.
//
// Declarations only: the members are compiled for the mc target and live in
// qvn::mc.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"
#include "blas3/framework/l3_kobj.h"

namespace qvn {
namespace mc {

// B := alpha*op(A)*B or alpha*B*op(A), every case, no work memory. Letters
// through LSAME (side L / anything else right; uplo U / lower; transa N /
// transposed; diag N / unit). n = 0 returns before anything else is read;
// alpha = 0 fills the m by n block with +0.0 without reading B or A.
dtrxm11_sig dtrmm_unblocked_mc;

// Side L with 1 <= m <= 8: B := alpha*op(A)*B in registers. The leading
// dimensions come by value, each before its matrix. Any other m, or n <= 0,
// returns without touching B.
void dtrmm_small_mc(const char* side, const char* uplo, const char* transa, const char* diag,
                    const int64_t* m, const int64_t* n, const double* alpha, int64_t lda,
                    const double* a, int64_t ldb, double* b);

// Side R with 1 <= n <= 8: B := alpha*B*op(A) for one case each. diag "N"
// or "n" is non-unit, any other byte unit.
using dtrmm_right_small_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                                   const double* alpha, const double* a, const int64_t* lda,
                                   double* b, const int64_t* ldb);
dtrmm_right_small_sig dtrmm_right_small_upper_n_mc, dtrmm_right_small_lower_n_mc,
    dtrmm_right_small_upper_t_mc, dtrmm_right_small_lower_t_mc;

// Side R, one diagonal block of at most 128 columns with all M rows:
// B := alpha*B*op(A) for the block, the contribution of the block's own
// columns only (the caller adds what comes from the other blocks). The
// object carries the packed-A area (512 rows by 128 columns) that
// dtrmm_mc obtained with request 101.
using dtrmm_right_block_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                                   const double* alpha, const double* a, const int64_t* lda,
                                   double* b, const int64_t* ldb, l3_kobj<double>* obj);
dtrmm_right_block_sig dtrmm_right_block_upper_n_mc, dtrmm_right_block_lower_t_mc,
    dtrmm_diag_block_right_lower_n_mc, dtrmm_diag_block_right_upper_t_mc;

// Loads row 0 or 1 of dl3_kobj_rows_mc into the object (and the index into
// its row-index field); 0, or 1 with the object unchanged for another index.
int32_t dtrmm_params_row_mc(int32_t row, l3_kobj<double>* obj);

// ---- side L, order >= 9 ---------------------------------------------------------------------
// B := op(A)*B (alpha already applied by the caller) in chunks of 1000
// columns. packed_a: the packed-A area (>= 16,896 bytes, 16-byte aligned);
// packed_b: handed down, unused; third: the duplicate buffer (>= 4096
// bytes, 16-byte aligned).
#define QVN_DTRMM_RECURSIVE_ARGS                                                           \
  const char *diag, const int64_t *m, const int64_t *n, const double *a, const int64_t *lda, \
      double *b, const int64_t *ldb, double *packed_a, double *packed_b, double *third
void dtrmm_recursive_left_upper_n_mc(QVN_DTRMM_RECURSIVE_ARGS, int64_t diag_len = 1);
void dtrmm_recursive_left_lower_n_mc(QVN_DTRMM_RECURSIVE_ARGS, int64_t diag_len = 1);
void dtrmm_recursive_left_upper_t_mc(QVN_DTRMM_RECURSIVE_ARGS, int64_t diag_len = 1);
void dtrmm_recursive_left_lower_t_mc(QVN_DTRMM_RECURSIVE_ARGS, int64_t diag_len = 1);
using dtrmm_recursive_sig = void(QVN_DTRMM_RECURSIVE_ARGS, int64_t diag_len);

// Packs the order-n triangle (n a multiple of 4; floor(n/4) panels
// otherwise, nothing below 4) into the panel format the pack-and-multiply
// kernels read: op(A) upper as it is, op(A) lower reversed in rows and
// columns; n*n/2 + n doubles. uplo L/l lower, else upper; trans N/n, else
// T; diag U/u unit, else non-unit.
void dtrmm_pack_tri_mc(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                       const double* a, const int64_t* lda, double* dst, int64_t uplo_len = 1,
                       int64_t trans_len = 1, int64_t diag_len = 1);

// B := op(T)*B for the m by m triangle T at a, alpha 1 (side L; any other
// side letter is taken as L too). uplo U/u upper; trans N/n; diag N/n.
void dtrmm_tri_mul_mc(const char* side, const char* uplo, const char* trans, const char* diag,
                      const int64_t* m, const int64_t* n, const double* a, const int64_t* lda,
                      double* b, const int64_t* ldb, int64_t side_len = 1, int64_t uplo_len = 1,
                      int64_t trans_len = 1, int64_t diag_len = 1);

// B := T*B for the packed triangle of order m (a multiple of 4, 4..64) on
// the first 4*floor(n/4) columns. dup: >= 64*m bytes, 16-byte aligned. b:
// row 0 of the panel (upper) or row m-1 (lower). unit: 0 non-unit.
using dtrmm_packmul_sig = void(const int64_t* m, const int64_t* n, const double* packed,
                               double* dup, double* b, const int64_t* ldb, const int64_t* unit);
dtrmm_packmul_sig dtrmm_packmul_upper_mc, dtrmm_packmul_lower_mc;

}  // namespace mc
}  // namespace qvn
