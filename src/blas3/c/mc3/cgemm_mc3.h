// Single-complex GEMM of the mc3 target: declarations, so baseline code
// (the dispatcher, tests) can name the per-target members; the definitions
// are compiled for mc3. Complex data are interleaved floats, real part
// first; dimensions, leading dimensions and strides count complex elements.
// No member uses a fused multiply-add.
#pragma once

#include <cstdint>

#include "blas3/c/kobj/cl3_kobj.h"
#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/level3.h"

namespace qvn {
namespace mc3 {

// ---- micro-kernels behind the kernel entry ----------------------------------------------------
// Packed A: slivers of 2 rows, `*lda` elements apart (16-byte aligned), 16
// bytes a depth step (rows 0 and 1, alpha applied). Packed B: slivers of 4
// columns, `*ldb` elements apart, each step the four elements in column
// order; a last sliver of w = n mod 4 columns holds w elements a step. The
// depth is a multiple of 4. The fourteenth argument is the expansion
// buffer (16-byte aligned, 64 bytes a step), into which each B sliver is
// copied with every element twice before the row loop.
// Every element is (sum ar*br - sum ai*bi, sum ai*br + sum ar*bi), the four
// sums kept apart over the depth and joined once, then added to C.
//   cgemm_kernel_mc3:           C 16-byte aligned, ldc even (m even)
//   cgemm_kernel_unaligned_mc3: any C
void cgemm_kernel_mc3(QVN_GEMM_PARAMS(float), float* expand);
void cgemm_kernel_unaligned_mc3(QVN_GEMM_PARAMS(float), float* expand);
// The odd last row (the first element of each step of its sliver): nothing
// unless m = 1, n > 0 and mode 2. Each element is a chain
// re := (re + ar*br) - ai*bi, im := (im + ar*bi) + ai*br from +0 over the
// depth; in a narrow last sliver four such chains over the steps mod 4,
// joined (l0 + l2) + (l1 + l3). C := sum when beta is zero, else C + sum.
void cgemm_kernel_tail_mc3(QVN_GEMM_PARAMS(float), int32_t mode);

// ---- the unpacked kernel -------------------------------------------------------------------------
// C := alpha*op(A)*op(B) + beta*C straight from the caller's arrays, any
// size and beta, no alignment assumed: column updates for NN, NT, NC (K by
// 8) and TC (K by 2), dot products for the other five pairs.
void cgemm_nopack_mc3(QVN_GEMM_PARAMS(float));

// ---- kernel-object slots ---------------------------------------------------------------------------
void cl3_ko_blocking_mc3(const int64_t* m, const int64_t* n, const int64_t* k, ckobj* obj);
int32_t cl3_ko_work_size_mc3(int32_t request, int32_t sizing, const int64_t* m, const int64_t* n,
                             const int64_t* k, ckobj* obj);
int32_t cl3_ko_work_alloc_mc3(int32_t request, void** buffer, ckobj* obj);
void cl3_ko_pack_a_n_mc3(QVN_L3_PACK_PARAMS(float));
void cl3_ko_pack_a_t_mc3(QVN_L3_PACK_PARAMS(float));
void cl3_ko_pack_a_c_mc3(QVN_L3_PACK_PARAMS(float));
void cl3_ko_pack_b_n_mc3(QVN_L3_PACK_PARAMS(float));
void cl3_ko_pack_b_t_mc3(QVN_L3_PACK_PARAMS(float));
void cl3_ko_pack_b_c_mc3(QVN_L3_PACK_PARAMS(float));
// Rows in pairs to the main kernels (chosen by the alignment of C), an odd
// last row to the tail. A zero beta zeroes the main kernels' rows first,
// since those kernels only add.
void cl3_ko_kernel_mc3(QVN_GEMM_PARAMS(float), float* expand, int32_t mode);
// The M block from the cache table of cpu_cache_sizes_get.
int64_t cl3_ko_mb_mc3(const int64_t table[5]);

// ---- the variant -----------------------------------------------------------------------------------
// The kernel-object row and its fill.
extern const ckobj_row cl3_kobj_rows_mc3[1];
extern const int32_t cl3_kobj_row_index_mc3;
void cl3_kobj_init_mc3(ckobj* obj);
// The blocked driver over the object (strategies 0, 2 and 8).
int32_t cgemm_blocked_mc3(QVN_GEMM_BLOCKED_PARAMS(float));
// The small-K selector (K 1 .. 10) and the CGEMM variant of the target.
void cgemm_small_k_select_mc3(QVN_GEMM_PARAMS(float));
void cgemm_mc3(QVN_GEMM_PARAMS(float));

}  // namespace mc3
}  // namespace qvn
