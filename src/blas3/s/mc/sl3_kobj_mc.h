// The single-precision GEMM of the mc target (SSSE3 processors): its two
// kernel-object rows with their slot routines and kernels, the unpacked
// kernel, the blocked driver, the strategy choice and the variant.
//
// Row 0 serves processors whose SSE4.1 path is not allowed, row 1 the
// others; both use register blocks of 8 rows by 4 columns and pad K to a
// multiple of 4. Row 0 keeps A panels in natural row order and broadcasts
// every B value to four lanes in the scratch area; row 1 keeps A rows in
// the order 0, 2, 1, 3, 4, 6, 5, 7 and B values in duplicated pairs, and
// undoes the order at the end of each block. Both sum every element from
// +0 over increasing K and then add the sum to C once (or store it when
// beta is zero), so both rows give the same bits.
//
// Declarations only; the members are compiled for the mc target and live
// in qvn::mc.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/s/kobj/sl3_kobj.h"

namespace qvn {
namespace mc {

// ---- rows -----------------------------------------------------------------------------------------
extern const skobj_row sl3_kobj_rows_mc[2];
extern const int32_t sl3_kobj_row_index_mc[2];
// Row 1 when cpu_sse41_path_allowed() != 0, else row 0.
void sl3_kobj_init_mc(skobj* obj);

// ---- packers and op-code slots (blocking and work slots: sl3_kobj.h) --------------------------------
sl3_pack_sig sl3_ko_pack_a_n_mc, sl3_ko_pack_a_t_mc, sl3_ko_pack_b_n_mc, sl3_ko_pack_b_t_mc;
sl3_pack_sig sl3_ko_pack_a_n_sse41_mc, sl3_ko_pack_a_t_sse41_mc, sl3_ko_pack_b_n_sse41_mc,
    sl3_ko_pack_b_t_sse41_mc;
int32_t sl3_ko_op10_mc(int32_t op, const char* trans, ...);
int32_t sl3_ko_op11_mc(int32_t op, const char* trans, ...);
int32_t sl3_ko_op10_sse41_mc(int32_t op, const char* trans, ...);
int32_t sl3_ko_op11_sse41_mc(int32_t op, const char* trans, ...);

// ---- kernel entries --------------------------------------------------------------------------------
// m split into 8-row blocks for the main kernels and 1 to 7 leftover rows
// for the tail kernel; mode 2: B packed, k padded; mode 3: B as stored.
sl3_kernel_sig sl3_ko_kernel_mc, sl3_ko_kernel_sse41_mc;

// ---- main kernels (m a positive multiple of 8) ---------------------------------------------------------
// The thirteen GEMM arguments (A packed, lda its panel stride; B packed
// with ldb its panel stride, or as stored with transb and ldb) and the
// scratch area. alpha and beta are not read: beta0 members store
// C := A*B without reading C, the others add C := C + A*B.
// Row 1's plain members need C on a 16-byte boundary and ldc a multiple of
// 4; its unaligned members take any C. Row 0's members test C themselves.
using skernel8_fn = void(QVN_GEMM_PARAMS(float), float* work);
skernel8_fn sgemm_kernel_nopackb_mc, sgemm_kernel_beta0_nopackb_mc, sgemm_kernel_packedb_mc,
    sgemm_kernel_beta0_packedb_mc;
skernel8_fn sgemm_kernel_nopackb_sse41_mc, sgemm_kernel_nopackb_sse41_unaligned_mc,
    sgemm_kernel_beta0_nopackb_sse41_mc, sgemm_kernel_beta0_nopackb_sse41_unaligned_mc,
    sgemm_kernel_packedb_sse41_mc, sgemm_kernel_packedb_sse41_unaligned_mc,
    sgemm_kernel_beta0_packedb_sse41_mc, sgemm_kernel_beta0_packedb_sse41_unaligned_mc;

// ---- tail kernels (1 to 7 rows; scalar) --------------------------------------------------------------
// The thirteen GEMM arguments and the B layout (2: packed, else as stored
// with transb); nothing is done for m outside 1 .. 7 or n < 1. Every
// element: the products summed from +0 in increasing K, then stored (beta
// zero) or added to C once; a single row's leftover columns of packed or
// as-stored-N B sum eight partial sums first (see sgemm_tail_mc.cpp).
using stail_fn = void(QVN_GEMM_PARAMS(float), int32_t b_layout);
stail_fn sgemm_kernel_mc, sgemm_kernel_sse41_mc;

// ---- unpacked kernel, driver, strategy, variant ------------------------------------------------------
gemm_sig<float> sgemm_nopack_mc;
int32_t sgemm_blocked_mc(QVN_GEMM_BLOCKED_PARAMS(float));
int32_t sgemm_params_mc(QVN_GEMM_STRATEGY_PARAMS(float));
gemm_sig<float> sgemm_mc;
// The small-K selector of the road (k = 1 .. 10; any other k: nothing).
gemm_sig<float> sgemm_small_k_select_mc;

}  // namespace mc
}  // namespace qvn
