// What the mc3 target's single-precision GEMM uses, in one place:
//  - routing: sgemm_mc3 is the kernel-object road shared with mc
//    (blas3/s/kobj/sgemm_kobj_road.h): m, n <= 10, 1 <= k <= 10 with beta
//    exactly 1 to the small-K kernels (sgemm_smallk_mc3.cpp), whatever
//    alpha; else C scaled by any beta but 1, return on alpha 0, the
//    unpacked kernel below 4 rows, 8 columns or depth 4, the blocked driver
//    otherwise;
//  - beta scaling: 128-bit, unaligned (blas3/s/kobj/sl3_ko_mc3.cpp);
//  - the blocked driver: the shared template with the mc3 beta scaling and
//    unpacked kernel; sgemm_params_mc3 packs B (strategy 2) once one packed
//    B block would exceed 512 KiB and reads it in place (strategy 4) below;
//  - the kernel-object row: register block 4 x 8, depth unit 4, two scratch
//    slivers, driver minimums 4, 4, 4; packers and blocking and work slots
//    in blas3/s/kobj, the four-row kernels in sgemm_kernel_m4_mc3.cpp and
//    the leftover-row kernel in sgemm_kernel_mc3.cpp.
#include "blas3/framework/kernel_table.h"
#include "blas3/s/kobj/sgemm_blocked.h"
#include "blas3/s/kobj/sgemm_kobj_road.h"
#include "blas3/s/mc3/sgemm_mc3_kernels.h"
#include "blas3/s/mc3/sgemm_variant_mc3.h"

QVN_TARGET_NS_BEGIN

int32_t sgemm_params_mc3(QVN_GEMM_STRATEGY_PARAMS(float)) {
  return sgemm_params<524288>(QVN_GEMM_FWD, obj);
}

int32_t sgemm_blocked_mc3(QVN_GEMM_BLOCKED_PARAMS(float)) {
  return sgemm_blocked<sgemm_beta_mc3, sgemm_nopack_mc3, sgemm_params_mc3>(QVN_GEMM_BLOCKED_FWD);
}

// ---- kernel entry --------------------------------------------------------------------------------
namespace {
// [B form (in place, packed)][beta class (any, zero)][C aligned]
constexpr kernel_table<sgemm_m4_kernel_mc3, 2, 2, 2> four_row_kernels = {{
    {{sgemm_kernel_m4_unaligned_mc3, sgemm_kernel_m4_mc3},
     {sgemm_kernel_m4_beta0_mc3, sgemm_kernel_m4_beta0_mc3}},
    {{sgemm_kernel_m4_packed_b_unaligned_mc3, sgemm_kernel_m4_packed_b_mc3},
     {sgemm_kernel_m4_packed_b_beta0_mc3, sgemm_kernel_m4_packed_b_beta0_mc3}},
}};
}  // namespace

void sl3_ko_kernel_mc3(QVN_GEMM_PARAMS(float), float* scratch, int32_t mode) {
  const int64_t m4 = *m / 4 * 4, rest = *m - m4;
  const bool zero = *beta == 0.0f;  // -0.0 is zero, a NaN is not
  const bool aligned = (reinterpret_cast<uintptr_t>(c) & 15) == 0 && (*ldc & 3) == 0;
  if (m4 > 0)
    l3::kernel_at(four_row_kernels, l3::b_form_of(mode), zero ? l3::beta_zero : l3::beta_any,
                  aligned ? 1 : 0)(transa, transb, &m4, n, k, alpha, a, lda, b, ldb, beta, c, ldc,
                                   scratch);
  if (rest > 0)
    sgemm_kernel_mc3(transa, transb, &rest, n, k, alpha, a + (m4 / 4) * *lda, lda, b, ldb, beta,
                     c + m4, ldc, mode);
}

// ---- the row and its fill ------------------------------------------------------------------------
// Header cells: mr, nr, kr, scratch slivers, min_m, min_n, min_k, the loop
// strategies. The _c slots hold the _t packers.
const skobj_row sl3_kobj_rows_mc3[1] = {
    {4, 8, 4, 2, 4, 4, 4, l3::strategy_mask_through_given,
     sl3_ko_blocking_mc3, sl3_ko_work_size_mc3, sl3_ko_work_alloc_mc3,
     sl3_ko_pack_a_n_mc3, sl3_ko_pack_a_t_mc3, sl3_ko_pack_a_t_mc3,
     sl3_ko_pack_b_n_mc3, sl3_ko_pack_b_t_mc3, sl3_ko_pack_b_t_mc3,
     sl3_ko_kernel_mc3, sl3_ko_op10_mc3, sl3_ko_op11_mc3},
};
const int32_t sl3_kobj_row_index_mc3 = 0;

void sl3_kobj_init_mc3(skobj* obj) {
  l3_kobj_fill(obj, sl3_kobj_rows_mc3[sl3_kobj_row_index_mc3], sl3_kobj_row_index_mc3);
}

// ---- the variant -----------------------------------------------------------------------------------
namespace {
struct sgemm_road_mc3 {
  static constexpr sgemm_small_k_sig* small_k[10] = {
      sgemm_small_k1_mc3, sgemm_small_k2_mc3, sgemm_small_k3_mc3, sgemm_small_k4_mc3,
      sgemm_small_k5_mc3, sgemm_small_k6_mc3, sgemm_small_k7_mc3, sgemm_small_k8_mc3,
      sgemm_small_k9_mc3, sgemm_small_k10_mc3};
  static void beta(QVN_GEMM_BETA_PARAMS(float)) { sgemm_beta_mc3(m, n, beta, c, ldc); }
  static int32_t clear(skobj* obj) { return l3_kobj_clear(obj); }
  static void init(skobj* obj) { sl3_kobj_init_mc3(obj); }
  static void nopack(QVN_GEMM_PARAMS(float)) { sgemm_nopack_mc3(QVN_GEMM_FWD); }
  static int32_t strategy(QVN_GEMM_STRATEGY_PARAMS(float)) {
    return sgemm_params_mc3(QVN_GEMM_FWD, obj);
  }
  static int32_t blocked(QVN_GEMM_BLOCKED_PARAMS(float)) {
    return sgemm_blocked_mc3(QVN_GEMM_BLOCKED_FWD);
  }
};
}  // namespace

void sgemm_small_k_select_mc3(QVN_GEMM_PARAMS(float)) {
  sgemm_small_k_select<sgemm_road_mc3>(QVN_GEMM_FWD);
}

void sgemm_mc3(QVN_GEMM_PARAMS(float)) { sgemm_kobj_road<sgemm_road_mc3>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
