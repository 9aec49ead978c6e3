// What the avx target's single-precision GEMM uses, in one place:
//  - routing (blas3/s/kobj/sgemm_kobj_road.h, sgemm_avx_road): a non-zero
//    alpha with a small or thin shape (m, n <= 50, or 30 with A transposed,
//    and k <= 128; m, k <= 7; n, k <= 4) goes to the unpacked small-shape
//    kernels (sgemm_small_avx.cpp) through the fixed-shape selector; then
//    m, n <= 10, 1 <= k <= 10 with beta exactly 1 to the small-K kernels
//    (sgemm_smallk_avx.cpp); everything else to the kernel object;
//  - beta scaling: 256-bit, unaligned (blas3/s/kobj/sl3_ko_avx.cpp); a zero
//    beta is left to the kernels, which then store without reading C;
//  - the unpacked kernel below 8 rows, 8 columns or depth 4
//    (sgemm_nopack_avx.cpp), also the driver's no-memory fallback;
//  - the blocked driver: the shared template with strategy 2 (both
//    operands packed) whatever the caller asks;
//  - the kernel-object row: register block 8 x 8, depth unit 4, four
//    scratch slivers, driver minimums 2, 2, 2; packers in
//    sl3_ko_pack_avx.cpp, micro-kernels and edge-row kernel in
//    sgemm_kernel_avx.cpp, blocking and work slots in blas3/s/kobj.
#include "blas3/framework/kernel_table.h"
#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "blas3/s/avx/sgemm_variant_avx.h"
#include "blas3/s/kobj/sgemm_blocked.h"
#include "blas3/s/kobj/sgemm_kobj_road.h"

QVN_TARGET_NS_BEGIN

int32_t sgemm_blocked_avx(QVN_GEMM_BLOCKED_PARAMS(float)) {
  return sgemm_blocked<sgemm_beta_avx, sgemm_nopack_avx, return_two>(QVN_GEMM_BLOCKED_FWD);
}

// ---- kernel entry --------------------------------------------------------------------------------
namespace {
using packed_kernel = void(QVN_GEMM_PARAMS(float), int64_t);
// [one form: B always packed][beta class (any, zero)]
constexpr kernel_table<packed_kernel, 1, 2> micro_kernels = {{
    {{sgemm_kernel_avx}, {sgemm_kernel_beta0_avx}},
}};
}  // namespace

void sl3_ko_kernel_avx(QVN_GEMM_PARAMS(float), float*, int32_t mode) {
  const int64_t m8 = *m / 8 * 8, rest = *m - m8;
  const bool zero = *beta == 0.0f;  // -0.0 is zero, a NaN is not
  if (m8 > 0)
    l3::kernel_at(micro_kernels, 0, zero ? l3::beta_zero : l3::beta_any)(
        transa, transb, &m8, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 0);
  if (rest > 0)
    sgemm_kernel_tail_avx(transa, transb, &rest, n, k, alpha, a + (m8 / 8) * *lda, lda, b, ldb,
                          beta, c + m8, ldc, mode);
}

// ---- the row and its fill ------------------------------------------------------------------------
namespace {
// The loop strategies the avx row serves: both operands packed, and one or
// both of them packed by the caller.
constexpr uint32_t avx_row_strategies =
    strategy_nkm_pack_ab | strategy_n_given_a | strategy_m_given_b | strategy_given_ab;
}  // namespace

// Header cells: mr, nr, kr, scratch slivers, min_m, min_n, min_k, the loop
// strategies. The _c slots hold the _t packers: a real matrix needs no
// conjugation.
const skobj_row sl3_kobj_rows_avx[1] = {
    {8, 8, 4, 4, 2, 2, 2, avx_row_strategies,
     sl3_ko_blocking_avx, sl3_ko_work_size_avx, sl3_ko_work_alloc_avx,
     sl3_ko_pack_a_n_avx, sl3_ko_pack_a_t_avx, sl3_ko_pack_a_t_avx,
     sl3_ko_pack_b_n_avx, sl3_ko_pack_b_t_avx, sl3_ko_pack_b_t_avx,
     sl3_ko_kernel_avx, sl3_ko_op10_avx, sl3_ko_op11_avx},
};
const int32_t sl3_kobj_row_index_avx = 0;

void sl3_kobj_init_avx(skobj* obj) {
  l3_kobj_fill(obj, sl3_kobj_rows_avx[sl3_kobj_row_index_avx], sl3_kobj_row_index_avx);
}

// ---- selectors and the variant -------------------------------------------------------------------
namespace {

struct fixed6_kernels_avx {
  static void nn(QVN_GEMM_PARAMS(float)) { sgemm_nopack_nn_avx(QVN_GEMM_FWD); }
  static void nt(QVN_GEMM_PARAMS(float)) { sgemm_nopack_nt_avx(QVN_GEMM_FWD); }
  static void tn(QVN_GEMM_PARAMS(float)) { sgemm_nopack_tn_avx(QVN_GEMM_FWD); }
  static void tt(QVN_GEMM_PARAMS(float)) { sgemm_nopack_tt_avx(QVN_GEMM_FWD); }
  static void nn_m6k6(QVN_GEMM_PARAMS(float)) { sgemm_fixed6_nn_avx(QVN_GEMM_FWD); }
  static void nn_beta0(QVN_GEMM_PARAMS(float)) { sgemm_nopack_nn_beta0_avx(QVN_GEMM_FWD); }
  static void nt_beta0(QVN_GEMM_PARAMS(float)) { sgemm_nopack_nt_beta0_avx(QVN_GEMM_FWD); }
  static void tn_beta0(QVN_GEMM_PARAMS(float)) { sgemm_nopack_tn_beta0_avx(QVN_GEMM_FWD); }
  static void tt_beta0(QVN_GEMM_PARAMS(float)) { sgemm_nopack_tt_beta0_avx(QVN_GEMM_FWD); }
  static void nn_m6k6_beta0(QVN_GEMM_PARAMS(float)) { sgemm_fixed6_nn_beta0_avx(QVN_GEMM_FWD); }
};

struct small_k_avx {
  static constexpr sgemm_small_k_sig* small_k[10] = {
      sgemm_small_k1_avx, sgemm_small_k2_avx, sgemm_small_k3_avx, sgemm_small_k4_avx,
      sgemm_small_k5_avx, sgemm_small_k6_avx, sgemm_small_k7_avx, sgemm_small_k8_avx,
      sgemm_small_k9_avx, sgemm_small_k10_avx};
};

}  // namespace

void sgemm_fixed6_select_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_fixed6_select<fixed6_kernels_avx>(QVN_GEMM_FWD);
}

void sgemm_small_k_select_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_k_select<small_k_avx>(QVN_GEMM_FWD);
}

namespace {
struct sgemm_road_avx {
  static void fixed6_select(QVN_GEMM_PARAMS(float)) { sgemm_fixed6_select_avx(QVN_GEMM_FWD); }
  static void small_k_select(QVN_GEMM_PARAMS(float)) { sgemm_small_k_select_avx(QVN_GEMM_FWD); }
  static void nopack(QVN_GEMM_PARAMS(float)) { sgemm_nopack_avx(QVN_GEMM_FWD); }
  static void beta(QVN_GEMM_BETA_PARAMS(float)) { sgemm_beta_avx(m, n, beta, c, ldc); }
  static int32_t clear(skobj* obj) { return l3_kobj_clear_avx(obj); }
  static void init(skobj* obj) { sl3_kobj_init_avx(obj); }
  static int32_t blocked(QVN_GEMM_BLOCKED_PARAMS(float)) {
    return sgemm_blocked_avx(QVN_GEMM_BLOCKED_FWD);
  }
};
}  // namespace

void sgemm_avx(QVN_GEMM_PARAMS(float)) { sgemm_avx_road<sgemm_road_avx>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
