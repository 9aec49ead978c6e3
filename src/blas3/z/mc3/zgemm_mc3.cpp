// ZGEMM of the mc3 target: its kernel-object row, the blocked driver over
// the framework's loop nest, and the variant's road: the small-K kernels,
// the beta step (any beta but one scales C once, zeros included, so every
// later step adds), the alpha = 0 return, the unpacked kernel below the
// row's units, the blocked driver otherwise.
#include "blas3/framework/blocked_driver.h"
#include "blas3/framework/ko_block_clip.h"
#include "blas3/framework/l3_util.h"
#include "blas3/z/zgemm_kobj_road.h"
#include "blas3/z/mc3/zgemm_mc3_ko.h"
#include "blas3/z/smallk/zgemm_smallk.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

// The small-K kernels, K = 1 .. 10 (tests may put stand-ins in place).
std::atomic<gemm_sig<double>*> zgemm_small_k_mc3[10] = {
    zgemm_small_k1_mc3, zgemm_small_k2_mc3, zgemm_small_k3_mc3, zgemm_small_k4_mc3, zgemm_small_k5_mc3, zgemm_small_k6_mc3, zgemm_small_k7_mc3, zgemm_small_k8_mc3, zgemm_small_k9_mc3, zgemm_small_k10_mc3};

namespace {
constexpr l3_kobj_row<double> zrow_mc3 = {
    1, 4, 4, 1, 2, 4, 4, strategy_nkm_pack_ab,
    zl3_ko_blocking_mc3, zl3_ko_block_clip_mc3, zl3_ko_work_alloc_mc3,
    zl3_ko_pack_a_n_mc3, zl3_ko_pack_a_t_mc3, zl3_ko_pack_a_c_mc3,
    zl3_ko_pack_b_n_mc3, zl3_ko_pack_b_t_mc3, zl3_ko_pack_b_c_mc3,
    zl3_ko_kernel_mc3, nullptr, nullptr};
}  // namespace

void zl3_kobj_init_mc3(l3_kobj<double>* obj) { l3_kobj_fill(obj, zrow_mc3, 0); }

// K blocks of 128 or 256; M blocks of 160 rows under a third cache level of
// at most 4 MiB, else 256; N blocks of up to 2000 columns.
void zl3_ko_blocking_mc3(const int64_t*, const int64_t* n, const int64_t* k, l3_kobj<double>* o) {
  zroad::blocking<3, 4194304, 160, 256, 2000>(n, k, o);
}

int32_t zl3_ko_block_clip_mc3(int32_t request, int32_t clip, const int64_t* m, const int64_t* n, const int64_t* k,
                              l3_kobj<double>* obj) {
  return ko_block_clip<z_elem, 512>(request, clip, m, n, k, obj);
}

int32_t zl3_ko_work_alloc_mc3(int32_t request, void** buffer, l3_kobj<double>* obj) {
  return l3::work_place(request, buffer, obj, false);
}

int32_t zgemm_blocked_mc3(QVN_GEMM_BLOCKED_PARAMS(double)) {
  return zroad::blocked<zgemm_beta_mc3, zgemm_nopack_mc3>(QVN_GEMM_BLOCKED_FWD);
}

void zgemm_small_k_select_mc3(QVN_GEMM_PARAMS(double)) {
  zroad::small_k_select<zgemm_small_k_mc3>(QVN_GEMM_FWD);
}

namespace {
struct road_mc3 {
  static constexpr std::atomic<gemm_sig<double>*>* small_k = zgemm_small_k_mc3;
  static constexpr auto select = zgemm_small_k_select_mc3;
  static constexpr auto beta = zgemm_beta_mc3;
  static constexpr auto nopack = zgemm_nopack_mc3;
  static constexpr auto blocked = zgemm_blocked_mc3;
  static constexpr auto init = zl3_kobj_init_mc3;
};
}  // namespace

void zgemm_mc3(QVN_GEMM_PARAMS(double)) { zroad::variant<road_mc3>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
