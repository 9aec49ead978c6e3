// What the avx target's single-complex GEMM uses, in one place:
//  - routing (the kobj layer's road): M, N in 3 .. 10, K in 1 .. 10 with
//    beta exactly 1 to the small-K kernels; else C scaled by any beta but 1
//    and 0 (a zero beta travels on and the kernels overwrite C; alpha 0
//    then zero-fills C), return on alpha 0, the unpacked kernel below 4
//    rows, 4 columns or depth 4, the blocked driver otherwise;
//  - beta scaling: 256-bit, unaligned (cgemm_beta_avx of the kobj layer);
//  - the blocked driver: the framework's over complex single, strategy 2,
//    with the avx beta scaling and unpacked kernel;
//  - the kernel-object row: register block 4 x 4, depth unit 4, one B
//    sliver of third area, driver minimums 4, 2, 4; its slots in
//    cl3_ko_avx.cpp, its micro-kernels in cgemm_kernel_avx.cpp.
#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/kobj/cgemm_kobj_layer.h"
#include "blas3/c/smallk/cgemm_smallk.h"

QVN_TARGET_NS_BEGIN

int32_t cgemm_blocked_avx(QVN_GEMM_BLOCKED_PARAMS(float)) {
  return cgemm_blocked<cgemm_beta_avx, cgemm_nopack_avx>(QVN_GEMM_BLOCKED_FWD);
}

// Header cells: mr, nr, kr, third-area slivers, min_m, min_n, min_k, kind.
const ckobj_row cl3_kobj_rows_avx[1] = {
    {4, 4, 4, 1, 4, 2, 4, cl3_kind_code,
     cl3_ko_blocking_avx, cl3_ko_work_size_avx, cl3_ko_work_alloc_avx,
     cl3_ko_pack_a_n_avx, cl3_ko_pack_a_t_avx, cl3_ko_pack_a_c_avx,
     cl3_ko_pack_b_n_avx, cl3_ko_pack_b_t_avx, cl3_ko_pack_b_c_avx,
     cl3_ko_kernel_avx, nullptr, nullptr},
};
const int32_t cl3_kobj_row_index_avx = 0;

void cl3_kobj_init_avx(ckobj* obj) {
  cl3_kobj_fill_from(obj, cl3_kobj_rows_avx, cl3_kobj_row_index_avx);
}

namespace {
// The small-K kernels of the target, K = 1 .. 10 (an empty entry takes the
// object road, which gives the same product).
constexpr cgemm_small_k_table small_k_avx = {
    cgemm_small_k1_avx, cgemm_small_k2_avx, cgemm_small_k3_avx, cgemm_small_k4_avx, cgemm_small_k5_avx, cgemm_small_k6_avx, cgemm_small_k7_avx, cgemm_small_k8_avx, cgemm_small_k9_avx, cgemm_small_k10_avx};
int32_t clear_avx(ckobj* obj) { return l3_kobj_clear_avx(obj); }
using road_avx = cgemm_road_policy<small_k_avx, cgemm_beta_avx, clear_avx, cl3_kobj_init_avx,
                                   cgemm_nopack_avx, cgemm_blocked_avx, true>;
}  // namespace

void cgemm_small_k_select_avx(QVN_GEMM_PARAMS(float)) {
  cgemm_small_k_select<road_avx>(QVN_GEMM_FWD);
}

void cgemm_avx(QVN_GEMM_PARAMS(float)) { cgemm_kobj_road<road_avx>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
