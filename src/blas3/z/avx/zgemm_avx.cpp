// ZGEMM of the avx target: its kernel-object row (block choice, area sizing
// and placing, packs, kernel entry), the blocked driver over the framework's
// loop nest, and the variant's road: the small-K kernels, the beta step
// (beta 0 and 1 stay with the kernels, any other beta scales C once), the
// alpha = 0 road, the unpacked kernel below the row's units, the blocked
// driver otherwise.
#include "blas3/framework/blocked_driver.h"
#include "blas3/framework/ko_block_clip.h"
#include "blas3/framework/l3_util.h"
#include "blas3/z/avx/zgemm_avx_ko.h"
#include "blas3/z/smallk/zgemm_smallk.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

// The small-K kernels, K = 1 .. 10 (tests may put stand-ins in place).
std::atomic<gemm_sig<double>*> zgemm_small_k_avx[10] = {
    zgemm_small_k1_avx, zgemm_small_k2_avx, zgemm_small_k3_avx, zgemm_small_k4_avx, zgemm_small_k5_avx, zgemm_small_k6_avx, zgemm_small_k7_avx, zgemm_small_k8_avx, zgemm_small_k9_avx, zgemm_small_k10_avx};

namespace {
using l3::max64;
using l3::min64;
using l3::round_up;

// Bytes of last-level cache per row of the M block (a block packed 256 deep
// takes about a fifteenth of the cache).
constexpr int64_t cache_bytes_per_row = 61440;
// When the processor reports no cache sizes: the 4 MiB level of the
// reproducibility mode's fixed table.
constexpr int64_t assumed_last_level = 4 * 1024 * 1024;

constexpr l3_kobj_row<double> zrow_avx = {
    2, 4, 4, 1, 1, 1, 1, strategy_nkm_pack_ab,
    zl3_ko_blocking_avx, zl3_ko_block_clip_avx, zl3_ko_work_alloc_avx,
    zl3_ko_pack_a_n_avx, zl3_ko_pack_a_t_avx, zl3_ko_pack_a_c_avx,
    zl3_ko_pack_b_n_avx, zl3_ko_pack_b_t_avx, zl3_ko_pack_b_c_avx,
    zl3_ko_kernel_avx, nullptr, nullptr};
}  // namespace

void zl3_kobj_init_avx(l3_kobj<double>* obj) { l3_kobj_fill(obj, zrow_avx, 0); }

// K blocks of 128 to 256, M blocks from the last cache level (never below
// the row unit, also when no cache size is reported), N blocks of up to
// 5000 columns chosen on every call.
void zl3_ko_blocking_avx(const int64_t* m, const int64_t* n, const int64_t* k, l3_kobj<double>* o) {
  (void)m;
  if (o->kb == 0) o->kb = l3::k_block(*k, o->kr);
  if (o->mb == 0) {
    int64_t llc = cpu_cache_size_get(0);
    if (llc <= 0) llc = assumed_last_level;
    o->mb = max64(o->mr * (llc / cache_bytes_per_row / o->mr), o->mr);
  }
  o->nb = round_up(min64(max64(*n, o->nr), 5000), o->nr);
}

int32_t zl3_ko_block_clip_avx(int32_t request, int32_t clip, const int64_t* m, const int64_t* n, const int64_t* k,
                              l3_kobj<double>* obj) {
  return ko_block_clip<z_elem, 512>(request, clip, m, n, k, obj);
}

// Packed A, the extra area, packed B, in that order in one buffer.
int32_t zl3_ko_work_alloc_avx(int32_t request, void** buffer, l3_kobj<double>* obj) {
  return l3::work_place(request, buffer, obj, false);
}

// Only the packed-both loop nest is served: the kernel entry reads both
// operands packed.
int32_t zgemm_blocked_avx(QVN_GEMM_BLOCKED_PARAMS(double)) {
  if (strategy != strategy_choose && strategy != strategy_nkm_pack_ab) return 1;
  return gemm_blocked<z_elem, zgemm_beta_avx, zgemm_nopack_avx, return_two>(QVN_GEMM_BLOCKED_FWD);
}

void zgemm_small_k_select_avx(QVN_GEMM_PARAMS(double)) {
  const int64_t kk = *k;
  if (kk < 1 || kk > 10) return;
  gemm_sig<double>* const f = zgemm_small_k_avx[kk - 1].load(std::memory_order_acquire);
  if (f != nullptr) f(QVN_GEMM_FWD);
}

void zgemm_avx(QVN_GEMM_PARAMS(double)) {
  if (*m <= 0 || *n <= 0) return;
  if (*m <= 10 && *n <= 10 && *k >= 1 && *k <= 10 && l3::is_one<z_elem>(beta) && *m >= 3 && *n >= 3 &&
      zgemm_small_k_avx[*k - 1].load(std::memory_order_acquire) != nullptr)
    return zgemm_small_k_select_avx(QVN_GEMM_FWD);
  l3_kobj<double> obj;
  l3_kobj_clear_avx(&obj);
  zl3_kobj_init_avx(&obj);
  l3::scalar<z_elem> wb = l3::load_scalar<z_elem>(beta);
  if (!l3::is_one<z_elem>(beta) && !l3::is_zero<z_elem>(beta)) {
    zgemm_beta_avx(m, n, beta, c, ldc);
    wb = l3::one_scalar<z_elem>();
  }
  if (l3::is_zero<z_elem>(alpha)) {
    if (!l3::is_one<z_elem>(wb.v)) zgemm_beta_avx(m, n, wb.v, c, ldc);
    return;
  }
  if (*m < obj.mr || *n < obj.nr || *k < obj.kr)
    return zgemm_nopack_avx(transa, transb, m, n, k, alpha, a, lda, b, ldb, wb.v, c, ldc);
  obj.blocking(m, n, k, &obj);
  zgemm_blocked_avx(transa, transb, m, n, k, alpha, a, lda, b, ldb, wb.v, c, ldc, return_two(), &obj);
}

QVN_TARGET_NS_END
