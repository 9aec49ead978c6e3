// ZGEMM of the mc target: its two kernel-object rows (row 1 where SSE4.1
// code is allowed), the blocked driver over the framework's loop nest, and
// the variant's road, which is the mc3 road over these pieces.
#include "blas3/framework/blocked_driver.h"
#include "blas3/framework/ko_block_clip.h"
#include "blas3/framework/l3_util.h"
#include "blas3/z/zgemm_kobj_road.h"
#include "blas3/z/mc/zgemm_mc_ko.h"
#include "blas3/z/smallk/zgemm_smallk.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

// The small-K kernels, K = 1 .. 10 (tests may put stand-ins in place).
std::atomic<gemm_sig<double>*> zgemm_small_k_mc[10] = {
    zgemm_small_k1_mc, zgemm_small_k2_mc, zgemm_small_k3_mc, zgemm_small_k4_mc, zgemm_small_k5_mc, zgemm_small_k6_mc, zgemm_small_k7_mc, zgemm_small_k8_mc, zgemm_small_k9_mc, zgemm_small_k10_mc};

namespace {
using l3::max64;
using l3::min64;
using l3::round_up;

// Row 0: units 2, 2, 2, extra area of two B slivers, minimums 2, 2, 2.
// Row 1: units 2, 2, 4, one sliver, minimums 2, 2, 4. Slots 10 and 11 are
// not called on the ZGEMM road.
constexpr l3_kobj_row<double> zrows_mc[2] = {
    {2, 2, 2, 2, 2, 2, 2, strategy_nkm_pack_ab, zl3_ko_blocking_mc, zl3_ko_block_clip_mc, zl3_ko_work_alloc_mc,
     zl3_ko_pack_a_n_mc, zl3_ko_pack_a_t_mc, zl3_ko_pack_a_c_mc, zl3_ko_pack_b_n_mc, zl3_ko_pack_b_t_mc,
     zl3_ko_pack_b_c_mc, zl3_ko_kernel_mc, nullptr, nullptr},
    {2, 2, 4, 1, 2, 2, 4, strategy_nkm_pack_ab, zl3_ko_blocking_alt_mc, zl3_ko_block_clip_mc, zl3_ko_work_alloc_mc,
     zl3_ko_pack_a_n_alt_mc, zl3_ko_pack_a_t_alt_mc, zl3_ko_pack_a_c_alt_mc, zl3_ko_pack_b_n_alt_mc,
     zl3_ko_pack_b_t_alt_mc, zl3_ko_pack_b_c_alt_mc, zl3_ko_kernel_alt_mc, nullptr, nullptr}};
constexpr int32_t zrow_index_mc[2] = {0, 1};

// Elements of packed A per M block (rows times packed depth) on row 0.
constexpr uint64_t row0_a_elements = 56320;
}  // namespace

void zl3_kobj_fill_row_mc(l3_kobj<double>* obj, int32_t row) { l3_kobj_fill(obj, zrows_mc[row], row); }
void zl3_kobj_init_mc(l3_kobj<double>* obj) {
  zl3_kobj_fill_row_mc(obj, zrow_index_mc[cpu_sse41_path_allowed() != 0 ? 1 : 0]);
}

// Row 0: K blocks of 224 or 128 where they divide K, about half of K from
// 225 to 447, else 224; M blocks that keep rows times depth within 56320
// elements (at least one unit); N blocks of up to 2000 columns, unrounded.
void zl3_ko_blocking_mc(const int64_t* m, const int64_t* n, const int64_t* k, l3_kobj<double>* o) {
  const int64_t kk = *k;
  int64_t kr = round_up(kk, o->kr);
  if (o->kb == 0) {
    o->kb = kk % 224 == 0 ? 224 : kk % 128 == 0 ? 128 : (kk >= 225 && kk <= 447) ? round_up(kk / 2, o->kr) : 224;
    kr = min64(kr, o->kb);
  }
  if (o->mb == 0) {
    const uint64_t per = kr > 0 ? row0_a_elements / static_cast<uint64_t>(kr) : row0_a_elements;
    const uint64_t cap = static_cast<uint64_t>(o->mr) * (per / static_cast<uint64_t>(o->mr));
    const uint64_t want = static_cast<uint64_t>(max64(*m, o->mr));
    o->mb = static_cast<int64_t>(cap < want ? cap : want);
    if (o->mb < o->mr) o->mb = o->mr;
  }
  if (o->nb == 0) o->nb = min64(max64(*n, o->nr), 2000);
}

// Row 1: K blocks as on mc3; M blocks of 256 under a second cache level of
// at most 3 MiB, else 512; N blocks of up to 5000 columns.
void zl3_ko_blocking_alt_mc(const int64_t*, const int64_t* n, const int64_t* k, l3_kobj<double>* o) {
  zroad::blocking<2, 3145728, 256, 512, 5000>(n, k, o);
}

int32_t zl3_ko_block_clip_mc(int32_t request, int32_t clip, const int64_t* m, const int64_t* n, const int64_t* k,
                             l3_kobj<double>* obj) {
  return ko_block_clip<z_elem, 512>(request, clip, m, n, k, obj);
}

int32_t zl3_ko_work_alloc_mc(int32_t request, void** buffer, l3_kobj<double>* obj) {
  return l3::work_place(request, buffer, obj, false);
}

int32_t zgemm_blocked_mc(QVN_GEMM_BLOCKED_PARAMS(double)) {
  return zroad::blocked<zgemm_beta_mc, zgemm_nopack_mc>(QVN_GEMM_BLOCKED_FWD);
}

void zgemm_small_k_select_mc(QVN_GEMM_PARAMS(double)) {
  zroad::small_k_select<zgemm_small_k_mc>(QVN_GEMM_FWD);
}

namespace {
struct road_mc {
  static constexpr std::atomic<gemm_sig<double>*>* small_k = zgemm_small_k_mc;
  static constexpr auto select = zgemm_small_k_select_mc;
  static constexpr auto beta = zgemm_beta_mc;
  static constexpr auto nopack = zgemm_nopack_mc;
  static constexpr auto blocked = zgemm_blocked_mc;
  static constexpr auto init = zl3_kobj_init_mc;
};
}  // namespace

void zgemm_mc(QVN_GEMM_PARAMS(double)) { zroad::variant<road_mc>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
