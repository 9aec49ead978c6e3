// What the avx target's double-precision GEMM uses, in one place:
//  - routing: dgemm_avx is dgemm_avx_plan, with dgemm_nopack_select_plan
//    and dgemm_small_k_select as its selectors (dgemm_avx_route.h), choosing
//    between the unpacked kernels and the small-K kernels (dgemm_small_avx.cpp,
//    dgemm_smallk_avx.cpp), a beta pass and the blocked driver over the
//    kernel object;
//  - beta scaling: 256-bit AVX, unaligned loads and stores;
//  - the blocked driver: the shared template with the avx beta scaling, the
//    avx unpacked kernel (small-problem and no-memory fallbacks) and the avx
//    strategy function (always the M-K-N nest that packs A once per block,
//    sliver by sliver);
//  - the kernel-object row: register block 8 x 4, K unit 1, the slot
//    routines of dl3_ko_avx.cpp and the inner kernels of
//    dgemm_kernel_avx.cpp;
//  - the rank-1 member (dgemm_k1_avx.cpp) and the unpacked kernels
//    (dgemm_nopack_avx.cpp) beside them.
//
// Compiled for AVX and inside the avx namespace, so that every template
// instance here is built with this target's instructions and never shares a
// symbol with another target's.
#include "blas3/d/avx/dgemm_avx_kernels.h"
#include "blas3/d/avx/dgemm_avx_route.h"
#include "blas3/d/avx/dgemm_small_avx.h"
#include "blas3/d/dgemm.h"
#include "blas3/framework/beta_body.h"
#include "blas3/framework/blocked_driver.h"
#include "blas3/framework/l3_util.h"

QVN_TARGET_NS_BEGIN

void dgemm_beta_avx(QVN_GEMM_BETA_PARAMS(double)) {
  gemm_beta_body<d_elem, simd::f64x4, false>(m, n, beta, c, ldc);
}

int32_t dgemm_blocked_avx(QVN_DGEMM_BLOCKED_ARGS) {
  return gemm_blocked<d_elem, dgemm_beta_avx, dgemm_nopack_avx, dgemm_strategy_avx>(
      QVN_GEMM_BLOCKED_FWD);
}

// ---- the kernel-object row and its fill ------------------------------------------------------

const l3_kobj_row<double> dl3_kobj_rows_avx[1] = {{
    8, 4, 1, 4, 2, 2, 2, l3::strategy_mask_packed_nests,
    dl3_ko_blocking_avx, dl3_ko_block_clip_avx, dl3_ko_work_alloc_avx,
    dl3_ko_pack_a_n_avx, dl3_ko_pack_a_t_avx, dl3_ko_pack_a_t_avx,
    dl3_ko_pack_b_n_avx, dl3_ko_pack_b_t_avx, dl3_ko_pack_b_t_avx,
    dl3_ko_kernel_avx, dl3_ko_pack_a_mixed_avx, dl3_ko_pack_b_mixed_avx,
}};
const int32_t dl3_kobj_row_index_avx[1] = {0};

void dl3_kobj_init_avx(l3_kobj<double>* obj) {
  const int32_t r = dl3_kobj_row_index_avx[0];
  l3_kobj_fill(obj, dl3_kobj_rows_avx[r], r);
}

// ---- the variant -------------------------------------------------------------------------------

namespace {
struct dgemm_road_avx {
  static void nopack_select(QVN_DGEMM_ARGS) {
    dgemm_nopack_select_plan<dgemm_nopack_kernels_avx>::run(QVN_DGEMM_FWD);
  }
  static void small_k_select(QVN_DGEMM_ARGS) {
    dgemm_small_k_select<dgemm_small_k_kernels_avx>(QVN_DGEMM_FWD);
  }
  static void nopack(QVN_DGEMM_ARGS) { dgemm_nopack_avx(QVN_DGEMM_FWD); }
  static void beta(QVN_GEMM_BETA_PARAMS(double)) { dgemm_beta_avx(m, n, beta, c, ldc); }
  static int32_t clear(l3_kobj<double>* obj) { return l3_kobj_clear_avx(obj); }
  static void init(l3_kobj<double>* obj) { dl3_kobj_init_avx(obj); }
  static int32_t strategy(QVN_GEMM_STRATEGY_PARAMS(double)) {
    return dgemm_strategy_avx(QVN_GEMM_FWD, obj);
  }
  static int32_t blocked(QVN_DGEMM_BLOCKED_ARGS) {
    return dgemm_blocked_avx(QVN_GEMM_BLOCKED_FWD);
  }
};
}  // namespace

void dgemm_avx(QVN_DGEMM_ARGS) { dgemm_avx_plan<dgemm_road_avx>::run(QVN_DGEMM_FWD); }

QVN_TARGET_NS_END
