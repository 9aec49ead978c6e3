// The double-precision kernel object of the mc target (SSSE3 processors):
// its two parameter rows, the slot routines (blocking, work areas, packers,
// kernel entries) and the micro-kernels behind the kernel entries.
//
// Row 0 serves processors without SSE4.1: its 4-row kernels keep every B
// value twice in the kernel work area (a 16-byte pair) and multiply it
// against pairs of A rows. Row 1 (SSE4.1 allowed) reads B pairs as stored
// and their swapped pairs, so its B panels have even widths and its kernel
// work area holds one undoubled sliver. Both rows compute every element of
// the 4-row blocks the same way: a sum from +0.0 over increasing K, then one
// addition to C (or a plain store when beta is zero).
//
// Declarations only: the members are compiled for the mc target and live in
// qvn::mc; baseline code and tests may call them on a processor that has
// SSSE3.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/l3_util.h"

namespace qvn {
namespace mc {

using dkobj = l3_kobj<double>;
using dkobj_row = l3_kobj_row<double>;

// Rows 0 and 1, and the fill (row 1 when cpu_sse41_path_allowed() != 0).
extern const dkobj_row dl3_kobj_rows_mc[2];
extern const int32_t dl3_kobj_row_index_mc[2];
// void dl3_kobj_init_mc(dkobj*) is declared in l3_kobj.h.

// ---- methods ------------------------------------------------------------------------------
void dl3_ko_blocking_mc(const int64_t* m, const int64_t* n, const int64_t* k, dkobj* obj);
void dl3_ko_blocking_alt_mc(const int64_t* m, const int64_t* n, const int64_t* k, dkobj* obj);
// The M block of row 1 for a cache table (entry 0 the number of levels,
// entry 2 the second level's size): 448 for a second level of at most
// 3 MiB, 1000 otherwise and when the table is empty.
int64_t dl3_ko_mb_alt_mc(const int64_t table[5]);
int32_t dl3_ko_block_clip_mc(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                             const int64_t* k, dkobj* obj);
int32_t dl3_ko_work_alloc_mc(int32_t request, void** buffer, dkobj* obj);

void dl3_ko_kernel_mc(QVN_GEMM_PARAMS(double), double* work, int32_t mode);
void dl3_ko_kernel_alt_mc(QVN_GEMM_PARAMS(double), double* work, int32_t mode);

// ---- 4-row kernels (m a multiple of 4) ------------------------------------------------------
// packb: B packed in the row's format (mode 2), k the padded depth.
// rawb: B as stored with transb and ldb, k the true depth (padded inside).
// beta0: C := P(A)*B without reading C; the others C := C + P(A)*B.
// Row 1 (alt): the plain forms need c 16-byte aligned and ldc even; the
// ua forms take any C. Row 0 tests C itself.
using dkernel4_fn = void(QVN_GEMM_PARAMS(double), double* work);
dkernel4_fn dgemm_kernel_packb_mc, dgemm_kernel_packb_beta0_mc, dgemm_kernel_rawb_mc,
    dgemm_kernel_rawb_beta0_mc;
dkernel4_fn dgemm_kernel_packb_alt_mc, dgemm_kernel_packb_ua_alt_mc,
    dgemm_kernel_packb_beta0_alt_mc, dgemm_kernel_packb_beta0_ua_alt_mc,
    dgemm_kernel_rawb_alt_mc, dgemm_kernel_rawb_ua_alt_mc, dgemm_kernel_rawb_beta0_alt_mc,
    dgemm_kernel_rawb_beta0_ua_alt_mc;

// ---- kernels for the last 1 to 3 rows ---------------------------------------------------------
// mode 2: B packed (row 0 format for dgemm_kernel_mc, row 1 for the alt
// copy); any other mode: B as stored. beta only says overwrite (== 0) or
// accumulate; alpha is not read.
using dkernel_rest_fn = void(QVN_GEMM_PARAMS(double), int32_t mode);
dkernel_rest_fn dgemm_kernel_mc, dgemm_kernel_alt_mc;

// ---- packers -----------------------------------------------------------------------------------
using dpack_fn = l3_pack_sig<double>;
dpack_fn dl3_ko_pack_a_n_mc, dl3_ko_pack_a_t_mc, dl3_ko_pack_a_n_alt_mc, dl3_ko_pack_a_t_alt_mc;
dpack_fn dl3_ko_pack_b_n_mc, dl3_ko_pack_b_t_mc, dl3_ko_pack_b_n_alt_mc, dl3_ko_pack_b_t_alt_mc;

// Positions 10 and 11: (op, trans, three unread pointers, m, k | k, n, source,
// ld, destination planes (double**), stride [, alpha (complex, B side)]).
// Row 0 serves the split of a complex operand (op 256) and a real operand
// with a complex one (op 4096); row 1 only 4096. 1 for any other op.
int32_t dl3_ko_pack_a_split_mc(int32_t op, const char* trans, ...);
int32_t dl3_ko_pack_b_split_mc(int32_t op, const char* trans, ...);
int32_t dl3_ko_pack_a_mixed_alt_mc(int32_t op, const char* trans, ...);
int32_t dl3_ko_pack_b_mixed_alt_mc(int32_t op, const char* trans, ...);


}  // namespace mc
}  // namespace qvn
