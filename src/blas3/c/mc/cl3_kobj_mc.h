// The single-complex CGEMM of the mc target (SSSE3 processors): its two
// kernel-object rows with their slot routines, the kernels behind the
// kernel entry, the unpacked kernel, the blocked driver, the small-K
// selector and the variant.
//
// Both rows use register blocks of 4 rows by 2 columns. Packed A: slivers
// of 4 rows, one K step (four adjacent complex elements, alpha applied,
// conjugated for op C) after another, depth padded with zeros to the K
// unit (2 in row 0, 4 in row 1), missing rows zero. Packed B: slivers of 2
// columns, element (k, c) at 2k + c; an odd last column is a one-column
// sliver in row 0 and a two-column sliver with a zero second column in row
// 1. Row 0 serves processors whose SSE4.1 path is not allowed; row 1 the
// others, once its kernel set is wired in (cgemm_variant_mc.cpp).
//
// Declarations only; the members are compiled for the mc target and live
// in qvn::mc.
#pragma once

#include <cstdint>

#include "blas3/c/kobj/cl3_kobj.h"

namespace qvn {
namespace mc {

// ---- rows ---------------------------------------------------------------------------------------
extern const ckobj_row cl3_kobj_rows_mc[2];
extern const int32_t cl3_kobj_row_index_mc[2];
// Row 1 when cpu_sse41_path_allowed() != 0 and its kernel set is wired, else row 0.
void cl3_kobj_init_mc(ckobj* obj);

// ---- slots --------------------------------------------------------------------------------------
cl3_blocking_sig cl3_ko_blocking_mc, cl3_ko_blocking_sse41_mc;
cl3_work_size_sig cl3_ko_work_size_mc;
cl3_work_alloc_sig cl3_ko_work_alloc_mc;
cl3_pack_sig cl3_ko_pack_a_n_mc, cl3_ko_pack_a_t_mc, cl3_ko_pack_a_c_mc;
cl3_pack_sig cl3_ko_pack_b_n_mc, cl3_ko_pack_b_t_mc, cl3_ko_pack_b_c_mc;
cl3_pack_sig cl3_ko_pack_a_n_sse41_mc, cl3_ko_pack_a_t_sse41_mc, cl3_ko_pack_a_c_sse41_mc;
cl3_pack_sig cl3_ko_pack_b_n_sse41_mc, cl3_ko_pack_b_t_sse41_mc, cl3_ko_pack_b_c_sse41_mc;
cl3_kernel_sig cl3_ko_kernel_mc, cl3_ko_kernel_sse41_mc;
// The op-check slots of both rows: 0 for the codes 256 and 4096, else 1.
int32_t l3_ko_op_check_mc(int32_t op, const char* letter, ...);

// ---- kernels behind the entries -------------------------------------------------------------------
// Main kernels: m a positive multiple of 4 (only *m is read), k even
// (exactly 128 for the kb128 kernel); A packed (lda its sliver stride), B
// packed (ldb its sliver stride), C += A*B; alpha and beta are not read.
// The last argument is the third area: 16-byte aligned, 64*k bytes.
using cgemm_mc_main_fn = void(QVN_GEMM_PARAMS(float), float* third);
// Remainder kernel: 1 to 3 rows from one 4-row sliver, C += A*B; nothing
// unless mode is 2.
using cgemm_mc_tail_fn = void(QVN_GEMM_PARAMS(float), int32_t mode);
cgemm_mc_main_fn cgemm_kernel_kb128_mc, cgemm_kernel_mc;
cgemm_mc_tail_fn cgemm_kernel_tail_mc;

// The kernel set behind one row's entry. Row 0: main128 for a K block of
// exactly 128, main otherwise. Row 1 (main_unaligned set): main when C is
// on a 16-byte boundary and ldc is even, main_unaligned otherwise.
struct cgemm_mc_kernel_set {
  cgemm_mc_main_fn* main128;
  cgemm_mc_main_fn* main;
  cgemm_mc_main_fn* main_unaligned;
  cgemm_mc_tail_fn* tail;
};
extern const cgemm_mc_kernel_set cgemm_kernels_row0_mc;
extern const cgemm_mc_kernel_set cgemm_kernels_sse41_mc;
// The entry over a kernel set: a zero beta first clears the m x n block
// (the kernels only add), then whole 4-row slivers go to the main kernel
// and the 1 to 3 rows left to the remainder kernel.
void cl3_ko_kernel_entry_mc(const cgemm_mc_kernel_set& set, QVN_GEMM_PARAMS(float), float* third,
                            int32_t mode);

// ---- unpacked kernel, driver, selector, variant -------------------------------------------------------
gemm_sig<float> cgemm_nopack_mc;
int32_t cgemm_blocked_mc(QVN_GEMM_BLOCKED_PARAMS(float));
gemm_sig<float> cgemm_small_k_select_mc;
gemm_sig<float> cgemm_mc;
// The small-K kernels the road and selector reach (empty entries: not wired).
extern const cgemm_small_k_table cgemm_small_k_mc;

}  // namespace mc
}  // namespace qvn
