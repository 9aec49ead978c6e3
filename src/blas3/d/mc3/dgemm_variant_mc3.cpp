// What the mc3 target's double-precision GEMM uses, in one place:
//  - routing: dgemm_mc3 is the kernel-object road and small-K selector
//    shared with mc (blas3/framework/kobj_variant_road.h), over the small-K
//    kernels of dgemm_smallk_mc3.cpp and the routines below;
//  - beta scaling: 128-bit SSE2, unaligned loads and stores;
//  - the blocked driver: the shared template with the mc3 beta scaling and
//    unpacked kernel, and strategy 2 (both operands packed) whenever the
//    caller leaves the choice;
//  - the kernel-object rows: register block 2 x 8, K unit 4; row 1 (taken
//    when the microarchitecture code is 66) differs only in its kernel
//    entry; slot routines in kobj_mc3.cpp, kernels in kernel_pair_mc3.cpp
//    and kernel_tail_mc3.cpp;
//  - the rank-1 member (dgemm_k1_mc3.cpp) and the unpacked kernel
//    (nopack_mc3.cpp) beside them.
#include "blas3/d/dgemm.h"
#include "blas3/d/mc3/dgemm_smallk_mc3.h"
#include "blas3/d/mc3/kobj_mc3.h"
#include "blas3/framework/beta_body.h"
#include "blas3/framework/blocked_driver.h"
#include "blas3/framework/kobj_variant_road.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void dgemm_beta_mc3(QVN_GEMM_BETA_PARAMS(double)) {
  gemm_beta_body<d_elem, simd::f64x2, false>(m, n, beta, c, ldc);
}

int32_t dgemm_blocked_mc3(QVN_DGEMM_BLOCKED_ARGS) {
  return gemm_blocked<d_elem, dgemm_beta_mc3, dgemm_nopack_mc3, return_two>(QVN_GEMM_BLOCKED_FWD);
}

// ---- the kernel-object rows and their fill -----------------------------------------------------
// Header cells: mr, nr, kr, kern_area_factor, min_m, min_n, min_k, strategy_mask.
#define QVN_MC3_ROW(kernel_entry_fn)                                                          \
  {2, 8, 4, 1, 4, 4, 4, l3::strategy_mask_through_given,                                      \
   dl3_ko_blocking_mc3, dl3_ko_block_clip_mc3, dl3_ko_work_alloc_mc3,                         \
   dl3_ko_pack_a_n_mc3, dl3_ko_pack_a_t_mc3, dl3_ko_pack_a_t_mc3,                             \
   dl3_ko_pack_b_n_mc3, dl3_ko_pack_b_t_mc3, dl3_ko_pack_b_t_mc3,                             \
   kernel_entry_fn, dl3_ko_pack_a_mixed_mc3, dl3_ko_pack_b_mixed_mc3}
const l3_kobj_row<double> dl3_kobj_rows_mc3[2] = {QVN_MC3_ROW(dl3_ko_kernel_mc3),
                                                  QVN_MC3_ROW(dl3_ko_kernel_alt_mc3)};
#undef QVN_MC3_ROW
const int32_t dl3_kobj_row_index_mc3[2] = {0, 1};

// The microarchitecture code of mc3 processors whose row 1 kernels pay off.
constexpr int32_t microarch_mc3_row1 = 66;

void dl3_kobj_init_mc3(l3_kobj<double>* obj) {
  const int32_t row =
      dl3_kobj_row_index_mc3[cpu_microarch_code_get() == microarch_mc3_row1 ? 1 : 0];
  l3_kobj_fill(obj, dl3_kobj_rows_mc3[row], row);
}

// ---- the variant -------------------------------------------------------------------------------

namespace {
struct dgemm_road_mc3 {
  static constexpr dgemm_small_k_sig* small_k[10] = {
      dgemm_small_k1_mc3, dgemm_small_k2_mc3, dgemm_small_k3_mc3, dgemm_small_k4_mc3,
      dgemm_small_k5_mc3, dgemm_small_k6_mc3, dgemm_small_k7_mc3, dgemm_small_k8_mc3,
      dgemm_small_k9_mc3, dgemm_small_k10_mc3};
  static void beta(QVN_GEMM_BETA_PARAMS(double)) { dgemm_beta_mc3(m, n, beta, c, ldc); }
  static int32_t clear(l3_kobj<double>* obj) { return l3_kobj_clear(obj); }
  static void init(l3_kobj<double>* obj) { dl3_kobj_init_mc3(obj); }
  static void nopack(QVN_DGEMM_ARGS) { dgemm_nopack_mc3(QVN_DGEMM_FWD); }
  // The strategy is fixed: both operands packed.
  static int32_t strategy(QVN_GEMM_STRATEGY_PARAMS(double)) {
    (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda;
    (void)b, (void)ldb, (void)beta, (void)c, (void)ldc, (void)obj;
    return return_two();
  }
  static int32_t blocked(QVN_DGEMM_BLOCKED_ARGS) {
    return dgemm_blocked_mc3(QVN_GEMM_BLOCKED_FWD);
  }
};
}  // namespace

void dgemm_mc3(QVN_DGEMM_ARGS) { dgemm_kobj_road<dgemm_road_mc3>(QVN_DGEMM_FWD); }

QVN_TARGET_NS_END
