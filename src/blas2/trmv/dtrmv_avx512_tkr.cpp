// DTRMV of the many-core target: the avx512 layout with its own combination
// order, and strided dots gathered sixteen rows at a time.
#include "blas2/dgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_real_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct dtrmv_pol {
  using T = double;
  using V = simd::f64x8;
  static constexpr bool has_fma = true, fused = true;
  static constexpr trmv::block_kind block = trmv::blk_fma;
  static constexpr trmv::form strided_form = trmv::form::split;
  static trmv::plan plan_rows(int64_t m, const T*) { return {0, m, trmv::form::chain, trmv::form::chain}; }
  static void gdot(T* s, int64_t L, const T* x, const T* const* a, uintptr_t, uintptr_t) {
    trmv::dot_masked_tail<V, trmv::trmv_hs_manycore8>(s, L, x, a);
  }
  static T rdot(T s, int nt, const T* x, const T* a) { return trmv::rdot_products_then_s(s, nt, x, a); }
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return trmv::sdot_gather16(s, L, x, inc, a);
  }
};
}  // namespace

QVN_TRMV_REAL_MEMBERS(d, avx512_tkr, double, 64, dtrmv_pol)

QVN_TARGET_NS_END
