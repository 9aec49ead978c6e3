// DTRMV of the avx512 target: eight fused lanes; the leftover rows of a
// grouped dot form one masked step whose first term is fused onto the sum.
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
    trmv::dot_masked_tail<V, simd::hs_halves>(s, L, x, a);
  }
  static T rdot(T s, int nt, const T* x, const T* a) { return trmv::rdot_products_then_s(s, nt, x, a); }
  // Four pairs of lanes at +0, the sum then added to s; short columns and
  // the leftover rows fused one at a time.
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return trmv::dot_strided<T, 8, true, trmv::trmv_hs_evenodd8, false, true, false>(s, L, 0, x, inc, a);
  }
};
}  // namespace

QVN_TRMV_REAL_MEMBERS(d, avx512, double, 64, dtrmv_pol)

QVN_TARGET_NS_END
