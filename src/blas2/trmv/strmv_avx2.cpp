// STRMV of the avx2 target: eight fused lanes; the last m mod 4 off-block
// rows of a group take the split form, and the terms after the last whole
// set of a dot are added as rounded products.
#include "blas2/sgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_real_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct strmv_pol {
  using T = float;
  using V = simd::f32x8;
  static constexpr bool has_fma = true, fused = true;
  static constexpr trmv::block_kind block = trmv::blk_fma;
  static constexpr trmv::form strided_form = trmv::form::split;
  static trmv::plan plan_rows(int64_t m, const T*) {
    return {0, m - m % 4, trmv::form::chain, trmv::form::split};
  }
  static void gdot(T* s, int64_t L, const T* x, const T* const* a, uintptr_t, uintptr_t) {
    trmv::dot_lanes<V, true, simd::hs_halves, false>(s, L, 0, x, a);
  }
  static T rdot(T s, int nt, const T* x, const T* a) { return trmv::rdot_seq(s, nt, x, a); }
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return trmv::dot_strided<T, 16, true, simd::hs_halves, true, false, false>(s, L, 0, x, inc, a);
  }
};
}  // namespace

QVN_TRMV_REAL_MEMBERS(s, avx2, float, 32, strmv_pol)

QVN_TARGET_NS_END
