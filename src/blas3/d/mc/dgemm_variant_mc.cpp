// What the mc target's double-precision GEMM uses, in one place:
//  - routing: dgemm_mc is the kernel-object road and small-K selector shared
//    with mc3 (blas3/framework/kobj_variant_road.h), over the small-K kernels
//    of dgemm_smallk_mc.cpp and the routines below;
//  - beta scaling: 128-bit SSE2, aligned loads and stores after peeling the
//    leading rows of each column up to a 16-byte boundary;
//  - the blocked driver: the shared template with the mc beta scaling and
//    unpacked kernel; when the caller leaves the choice, dgemm_strategy_mc
//    packs both operands (strategy 2) once the K-by-N panel of B would
//    exceed 4 MiB, and otherwise packs only A and lets the kernel read B in
//    place (strategy 4);
//  - the kernel-object rows: row 0 for processors without SSE4.1 (B doubled
//    in the kernel work area), row 1 where SSE4.1 code is allowed; slot
//    routines in ko_methods_mc.cpp and pack_mc.cpp, kernels in
//    kernel4_mc.cpp and kernel_rest_mc.cpp;
//  - the rank-1 member (dgemm_k1_mc.cpp) and the unpacked kernel
//    (nopack_mc.cpp) beside them.
#include "blas3/d/dgemm.h"
#include "blas3/d/mc/dgemm_smallk_mc.h"
#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/framework/beta_body.h"
#include "blas3/framework/blocked_driver.h"
#include "blas3/framework/kobj_variant_road.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void dgemm_beta_mc(QVN_GEMM_BETA_PARAMS(double)) {
  gemm_beta_body<d_elem, simd::f64x2, true>(m, n, beta, c, ldc);
}

int32_t dgemm_blocked_mc(QVN_DGEMM_BLOCKED_ARGS) {
  return gemm_blocked<d_elem, dgemm_beta_mc, dgemm_nopack_mc, dgemm_strategy_mc>(
      QVN_GEMM_BLOCKED_FWD);
}

// ---- the kernel-object rows and their fill -----------------------------------------------------
// Header cells: mr, nr, kr, kern_area_factor, min_m, min_n, min_k, strategy_mask.
// The _c slots hold the _t packers: a real matrix needs no conjugation.
const dkobj_row dl3_kobj_rows_mc[2] = {
    {4, 4, 4, 2, 2, 2, 2, l3::strategy_mask_with_slivers,
     dl3_ko_blocking_mc, dl3_ko_block_clip_mc, dl3_ko_work_alloc_mc,
     dl3_ko_pack_a_n_mc, dl3_ko_pack_a_t_mc, dl3_ko_pack_a_t_mc,
     dl3_ko_pack_b_n_mc, dl3_ko_pack_b_t_mc, dl3_ko_pack_b_t_mc,
     dl3_ko_kernel_mc, dl3_ko_pack_a_split_mc, dl3_ko_pack_b_split_mc},
    {4, 4, 4, 1, 4, 4, 4, l3::strategy_mask_through_given,
     dl3_ko_blocking_alt_mc, dl3_ko_block_clip_mc, dl3_ko_work_alloc_mc,
     dl3_ko_pack_a_n_alt_mc, dl3_ko_pack_a_t_alt_mc, dl3_ko_pack_a_t_alt_mc,
     dl3_ko_pack_b_n_alt_mc, dl3_ko_pack_b_t_alt_mc, dl3_ko_pack_b_t_alt_mc,
     dl3_ko_kernel_alt_mc, dl3_ko_pack_a_mixed_alt_mc, dl3_ko_pack_b_mixed_alt_mc},
};
const int32_t dl3_kobj_row_index_mc[2] = {0, 1};

void dl3_kobj_init_mc(dkobj* obj) {
  const int32_t idx = dl3_kobj_row_index_mc[cpu_sse41_path_allowed() != 0 ? 1 : 0];
  l3_kobj_fill(obj, dl3_kobj_rows_mc[idx], idx);
}

// ---- the variant -------------------------------------------------------------------------------

namespace {
struct dgemm_road_mc {
  static constexpr dgemm_small_k_sig* const* small_k = dgemm_small_k_mc;
  static void beta(QVN_GEMM_BETA_PARAMS(double)) { dgemm_beta_mc(m, n, beta, c, ldc); }
  static int32_t clear(dkobj* obj) { return l3_kobj_clear(obj); }
  static void init(dkobj* obj) { dl3_kobj_init_mc(obj); }
  static void nopack(QVN_DGEMM_ARGS) { dgemm_nopack_mc(QVN_DGEMM_FWD); }
  static int32_t strategy(QVN_GEMM_STRATEGY_PARAMS(double)) {
    return dgemm_strategy_mc(QVN_GEMM_FWD, obj);
  }
  static int32_t blocked(QVN_DGEMM_BLOCKED_ARGS) {
    return dgemm_blocked_mc(QVN_GEMM_BLOCKED_FWD);
  }
};
}  // namespace

void dgemm_mc(QVN_DGEMM_ARGS) { dgemm_kobj_road<dgemm_road_mc>(QVN_DGEMM_FWD); }

QVN_TARGET_NS_END
