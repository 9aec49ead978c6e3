// The ZGEMM road of the mc and mc3 kernel objects, one template over the
// target's routines: the small-K kernels for 3 <= M, N <= 10, 1 <= K <= 10
// and beta exactly one; otherwise any beta but one scales C once (zeros
// included, so every later step adds), alpha = 0 returns, products below the
// row's units go to the unpacked kernel and the rest to the blocked driver.
// Each target's file includes it into its own namespace.
#pragma once

#include <atomic>
#include <cstdint>

#include "blas3/framework/blocked_driver.h"
#include "blas3/framework/l3_util.h"
#include "runtime/cpu.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace zroad {

// The block choice of the mc3 row and the second mc row: K blocks of at
// least 128 below 256 (K rounded to the unit), 128 up to 1024, else 256;
// M blocks of mb_small rows when the cache level `level` (an index of
// cpu_cache_sizes_get's table) is reported and holds at most `limit` bytes,
// else mb_large; N blocks of up to nb_cap columns, rounded to the unit.
template <int Level, int64_t Limit, int64_t MbSmall, int64_t MbLarge, int64_t NbCap>
void blocking(const int64_t* n, const int64_t* k, l3_kobj<double>* o) {
  if (o->kb == 0) {
    const int64_t kk = *k;
    o->kb = kk < 256 ? l3::max64(l3::round_up(kk, o->kr), 128) : kk <= 1024 ? 128 : 256;
  }
  if (o->mb == 0) {
    int64_t t[5] = {0, 0, 0, 0, 0};
    cpu_cache_sizes_get(t);
    o->mb = t[0] != 0 && t[Level] <= Limit ? MbSmall : MbLarge;
  }
  if (o->nb == 0) o->nb = l3::round_up(l3::min64(l3::max64(*n, o->nr), NbCap), o->nr);
}

// Only the packed-both loop nest is served. The kernels always add, so a
// zero beta clears C first (C is not read) and the nest then adds to it.
template <gemm_beta_sig<double>* Beta, gemm_sig<double>* Nopack>
int32_t blocked(QVN_GEMM_BLOCKED_PARAMS(double)) {
  if (strategy != strategy_choose && strategy != strategy_nkm_pack_ab) return 1;
  if (*m > 0 && *n > 0 && l3::is_zero<z_elem>(beta)) {
    Beta(m, n, beta, c, ldc);
    static constexpr l3::scalar<z_elem> one = l3::one_scalar<z_elem>();
    return gemm_blocked<z_elem, Beta, Nopack, return_two>(transa, transb, m, n, k, alpha, a, lda, b,
                                                          ldb, one.v, c, ldc, strategy, obj);
  }
  return gemm_blocked<z_elem, Beta, Nopack, return_two>(QVN_GEMM_BLOCKED_FWD);
}

// The kernel of K from the table (an empty entry does nothing).
template <std::atomic<gemm_sig<double>*>* Table>
void small_k_select(QVN_GEMM_PARAMS(double)) {
  const int64_t kk = *k;
  if (kk < 1 || kk > 10) return;
  gemm_sig<double>* const f = Table[kk - 1].load(std::memory_order_acquire);
  if (f != nullptr) f(QVN_GEMM_FWD);
}

// P: small_k (the table), select, beta, nopack, blocked, init (fills a
// cleared object).
template <class P>
void variant(QVN_GEMM_PARAMS(double)) {
  if (*m <= 0 || *n <= 0) return;
  if (*m <= 10 && *n <= 10 && *k >= 1 && *k <= 10 && l3::is_one<z_elem>(beta) && *m >= 3 &&
      *n >= 3 && P::small_k[*k - 1].load(std::memory_order_acquire) != nullptr)
    return P::select(QVN_GEMM_FWD);
  l3_kobj<double> obj;
  l3_kobj_clear(&obj);
  P::init(&obj);
  static constexpr l3::scalar<z_elem> one = l3::one_scalar<z_elem>();
  if (!l3::is_one<z_elem>(beta)) P::beta(m, n, beta, c, ldc);
  if (l3::is_zero<z_elem>(alpha)) return;
  if (*m < obj.mr || *n < obj.nr || *k < obj.kr)
    return P::nopack(transa, transb, m, n, k, alpha, a, lda, b, ldb, one.v, c, ldc);
  obj.blocking(m, n, k, &obj);
  P::blocked(transa, transb, m, n, k, alpha, a, lda, b, ldb, one.v, c, ldc, return_two(), &obj);
}

}  // namespace zroad
QVN_TARGET_NS_END
