// What the mc target's single-complex GEMM uses, in one place:
//  - routing: cgemm_mc is the kernel-object road of the kobj layer
//    (blas3/c/kobj/cgemm_kobj_layer.h): the small-K road for 3 <= m, n <=
//    10, 1 <= k <= 10 and beta exactly 1+0i; else C scaled by any beta but
//    1+0i (zero-filled for 0), return on alpha 0, the unpacked kernel below
//    the row's register units (4, 2, 2 in row 0; 4, 2, 4 in row 1), the
//    blocked driver with strategy 2 otherwise;
//  - small-K road: cgemm_small_k_select_mc over cgemm_small_k_mc;
//  - beta scaling: cgemm_beta_mc, 128-bit, aligned after at most one lead
//    element per column;
//  - blocked driver: the framework's over c_elem with cgemm_beta_mc and
//    cgemm_nopack_mc;
//  - kernel-object rows: row 0 (K unit 2, B expanded four times per float,
//    kernels of cgemm_kernel_mc.cpp) where the SSE4.1 path is not allowed,
//    row 1 (K unit 4, B pairs duplicated, the SSE4.1 kernels) where it is;
//    slots in cl3_ko_mc.cpp and cl3_pack_mc.cpp.
#include "blas3/c/kobj/cgemm_kobj_layer.h"
#include "blas3/c/mc/cgemm_kernel_sse41_mc.h"
#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/c/smallk/cgemm_smallk.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

// The small-K kernels of the mc target, K = 1 .. 10.
const cgemm_small_k_table cgemm_small_k_mc = {
    cgemm_small_k1_mc, cgemm_small_k2_mc, cgemm_small_k3_mc, cgemm_small_k4_mc,
    cgemm_small_k5_mc, cgemm_small_k6_mc, cgemm_small_k7_mc, cgemm_small_k8_mc,
    cgemm_small_k9_mc, cgemm_small_k10_mc};

// Row 0's kernels and row 1's (the SSE4.1 kernels).
const cgemm_mc_kernel_set cgemm_kernels_row0_mc = {cgemm_kernel_kb128_mc, cgemm_kernel_mc,
                                                   nullptr, cgemm_kernel_tail_mc};
const cgemm_mc_kernel_set cgemm_kernels_sse41_mc = {nullptr, cgemm_kernel_sse41_mc,
                                                    cgemm_kernel_sse41_unaligned_mc,
                                                    cgemm_kernel_sse41_tail_mc};

// Header cells: mr, nr, K unit, third-area slivers, min_m, min_n, min_k,
// kind code; then the twelve slots.
const ckobj_row cl3_kobj_rows_mc[2] = {
    {4, 2, 2, 4, 4, 2, 2, cl3_kind_code,
     cl3_ko_blocking_mc, cl3_ko_work_size_mc, cl3_ko_work_alloc_mc,
     cl3_ko_pack_a_n_mc, cl3_ko_pack_a_t_mc, cl3_ko_pack_a_c_mc,
     cl3_ko_pack_b_n_mc, cl3_ko_pack_b_t_mc, cl3_ko_pack_b_c_mc,
     cl3_ko_kernel_mc, l3_ko_op_check_mc, l3_ko_op_check_mc},
    {4, 2, 4, 2, 4, 2, 4, cl3_kind_code,
     cl3_ko_blocking_sse41_mc, cl3_ko_work_size_mc, cl3_ko_work_alloc_mc,
     cl3_ko_pack_a_n_sse41_mc, cl3_ko_pack_a_t_sse41_mc, cl3_ko_pack_a_c_sse41_mc,
     cl3_ko_pack_b_n_sse41_mc, cl3_ko_pack_b_t_sse41_mc, cl3_ko_pack_b_c_sse41_mc,
     cl3_ko_kernel_sse41_mc, l3_ko_op_check_mc, l3_ko_op_check_mc},
};
const int32_t cl3_kobj_row_index_mc[2] = {0, 1};

void cl3_kobj_init_mc(ckobj* obj) {
  const cgemm_mc_kernel_set& k1 = cgemm_kernels_sse41_mc;
  const bool row1_wired = k1.main && k1.main_unaligned && k1.tail;
  const int32_t idx = cl3_kobj_row_index_mc[row1_wired && cpu_sse41_path_allowed() != 0 ? 1 : 0];
  cl3_kobj_fill_from(obj, cl3_kobj_rows_mc, idx);
}

int32_t cgemm_blocked_mc(QVN_GEMM_BLOCKED_PARAMS(float)) {
  return cgemm_blocked<cgemm_beta_mc, cgemm_nopack_mc>(QVN_GEMM_BLOCKED_FWD);
}

namespace {
int32_t clear_mc(ckobj* obj) { return l3_kobj_clear(obj); }
using road_mc = cgemm_road_policy<cgemm_small_k_mc, cgemm_beta_mc, clear_mc, cl3_kobj_init_mc,
                                  cgemm_nopack_mc, cgemm_blocked_mc, false>;
}  // namespace

void cgemm_small_k_select_mc(QVN_GEMM_PARAMS(float)) {
  cgemm_small_k_select<road_mc>(QVN_GEMM_FWD);
}

void cgemm_mc(QVN_GEMM_PARAMS(float)) { cgemm_kobj_road<road_mc>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
