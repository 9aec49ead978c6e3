// Single-complex GEMM of the avx target: declarations, so baseline code
// (the dispatcher, tests) can name the per-target members; the definitions
// are compiled for avx. Complex data are interleaved floats, real part
// first; dimensions, leading dimensions and strides count complex elements.
// No member uses a fused multiply-add.
#pragma once

#include <cstdint>

#include "blas3/c/kobj/cl3_kobj.h"
#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/level3.h"

namespace qvn {
namespace avx {

// ---- micro-kernels behind the kernel entry ----------------------------------------------------
// Packed A: slivers of 4 rows, `*lda` elements apart (32-byte aligned),
// 32 bytes per depth step (rows 0..3, alpha applied). Packed B: slivers of
// 4 columns, `*ldb` elements apart; a step of a full sliver holds
// re b0, re b1, im b0, im b1, re b2, re b3, im b2, im b3; a last sliver of
// 1 or 2 columns holds 16 bytes a step (re b0, re b1, im b0, im b1), one of
// 3 columns 32 bytes with b3 zero. The depth `*k` is a multiple of 4.
// Every element is (sum ar*br - sum ai*bi, sum ai*br + sum ar*bi), the four
// sums kept apart over the depth and joined once.
//   cgemm_kernel_avx:       C := P + C   (m a multiple of 4)
//   cgemm_kernel_beta0_avx: C := P       (C not read)
// The fourteenth argument is not read.
void cgemm_kernel_avx(QVN_GEMM_PARAMS(float), float* unused);
void cgemm_kernel_beta0_avx(QVN_GEMM_PARAMS(float), float* unused);
// The last 1 to 3 rows (one 4-row sliver): nothing unless m in 1..3, n > 0
// and mode 2; C := P when beta is zero, else P + C. Eight partial sums per
// quantity over depth steps mod 8; see the reference programs.
void cgemm_kernel_tail_avx(QVN_GEMM_PARAMS(float), int32_t mode);

// ---- the unpacked kernel -------------------------------------------------------------------------
// C := alpha*op(A)*op(B) + beta*C straight from the caller's arrays, any
// size and beta; column-update form for NN, NT, NC, TC, dot products for
// the other five pairs.
void cgemm_nopack_avx(QVN_GEMM_PARAMS(float));

// ---- kernel-object slots ---------------------------------------------------------------------------
void cl3_ko_blocking_avx(const int64_t* m, const int64_t* n, const int64_t* k, ckobj* obj);
int32_t cl3_ko_work_size_avx(int32_t request, int32_t sizing, const int64_t* m, const int64_t* n,
                             const int64_t* k, ckobj* obj);
int32_t cl3_ko_work_alloc_avx(int32_t request, void** buffer, ckobj* obj);
void cl3_ko_pack_a_n_avx(QVN_L3_PACK_PARAMS(float));
void cl3_ko_pack_a_t_avx(QVN_L3_PACK_PARAMS(float));
void cl3_ko_pack_a_c_avx(QVN_L3_PACK_PARAMS(float));
void cl3_ko_pack_b_n_avx(QVN_L3_PACK_PARAMS(float));
void cl3_ko_pack_b_t_avx(QVN_L3_PACK_PARAMS(float));
void cl3_ko_pack_b_c_avx(QVN_L3_PACK_PARAMS(float));
void cl3_ko_kernel_avx(QVN_GEMM_PARAMS(float), float* work, int32_t mode);
// The M block for a last-level cache of `llc` bytes (0: none known).
int64_t cl3_ko_mb_avx(int64_t llc, int64_t mr);

// ---- the variant -----------------------------------------------------------------------------------
// The kernel-object row and its fill.
extern const ckobj_row cl3_kobj_rows_avx[1];
extern const int32_t cl3_kobj_row_index_avx;
void cl3_kobj_init_avx(ckobj* obj);
// The blocked driver over the object (strategies 0, 2 and 8).
int32_t cgemm_blocked_avx(QVN_GEMM_BLOCKED_PARAMS(float));
// The small-K selector (K 1 .. 10) and the CGEMM variant of the target.
void cgemm_small_k_select_avx(QVN_GEMM_PARAMS(float));
void cgemm_avx(QVN_GEMM_PARAMS(float));

}  // namespace avx
}  // namespace qvn
