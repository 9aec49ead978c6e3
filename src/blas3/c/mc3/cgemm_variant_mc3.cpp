// What the mc3 target's single-complex GEMM uses, in one place:
//  - routing (the kobj layer's road): M, N in 3 .. 10, K in 1 .. 10 with
//    beta exactly 1 to the small-K kernels; else C scaled by any beta but 1
//    (zero-filled for beta 0), return on alpha 0, the unpacked kernel below
//    2 rows, 4 columns or depth 4, the blocked driver otherwise;
//  - beta scaling: 128-bit, unaligned (cgemm_beta_mc3 of the kobj layer);
//  - the blocked driver: the framework's over complex single, strategy 2,
//    with the mc3 beta scaling and unpacked kernel;
//  - the kernel-object row: register block 2 x 4, depth unit 4, two B
//    slivers of third area (the expanded copy of one sliver), driver
//    minimums 2, 4, 4; its slots in cl3_ko_mc3.cpp, its micro-kernels in
//    cgemm_kernel_mc3.cpp.
#include "blas3/c/kobj/cgemm_kobj_layer.h"
#include "blas3/c/smallk/cgemm_smallk.h"
#include "blas3/c/mc3/cgemm_mc3.h"

QVN_TARGET_NS_BEGIN

int32_t cgemm_blocked_mc3(QVN_GEMM_BLOCKED_PARAMS(float)) {
  return cgemm_blocked<cgemm_beta_mc3, cgemm_nopack_mc3>(QVN_GEMM_BLOCKED_FWD);
}

// Header cells: mr, nr, kr, third-area slivers, min_m, min_n, min_k, kind.
const ckobj_row cl3_kobj_rows_mc3[1] = {
    {2, 4, 4, 2, 2, 4, 4, cl3_kind_code,
     cl3_ko_blocking_mc3, cl3_ko_work_size_mc3, cl3_ko_work_alloc_mc3,
     cl3_ko_pack_a_n_mc3, cl3_ko_pack_a_t_mc3, cl3_ko_pack_a_c_mc3,
     cl3_ko_pack_b_n_mc3, cl3_ko_pack_b_t_mc3, cl3_ko_pack_b_c_mc3,
     cl3_ko_kernel_mc3, nullptr, nullptr},
};
const int32_t cl3_kobj_row_index_mc3 = 0;

void cl3_kobj_init_mc3(ckobj* obj) {
  cl3_kobj_fill_from(obj, cl3_kobj_rows_mc3, cl3_kobj_row_index_mc3);
}

namespace {
// The small-K kernels of the target, K = 1 .. 10 (an empty entry takes the
// object road, which gives the same product).
constexpr cgemm_small_k_table small_k_mc3 = {
    cgemm_small_k1_mc3, cgemm_small_k2_mc3, cgemm_small_k3_mc3, cgemm_small_k4_mc3, cgemm_small_k5_mc3, cgemm_small_k6_mc3, cgemm_small_k7_mc3, cgemm_small_k8_mc3, cgemm_small_k9_mc3, cgemm_small_k10_mc3};
int32_t clear_mc3(ckobj* obj) { return l3_kobj_clear(obj); }
using road_mc3 = cgemm_road_policy<small_k_mc3, cgemm_beta_mc3, clear_mc3, cl3_kobj_init_mc3,
                                   cgemm_nopack_mc3, cgemm_blocked_mc3, false>;
}  // namespace

void cgemm_small_k_select_mc3(QVN_GEMM_PARAMS(float)) {
  cgemm_small_k_select<road_mc3>(QVN_GEMM_FWD);
}

void cgemm_mc3(QVN_GEMM_PARAMS(float)) { cgemm_kobj_road<road_mc3>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
