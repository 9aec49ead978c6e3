// STRMV of the avx target: the avx2 layout with every product rounded on its
// own and sequential block values.
#include "blas2/sgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_real_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct strmv_pol {
  using T = float;
  using V = simd::f32x8;
  static constexpr bool has_fma = false, fused = false;
  static constexpr trmv::block_kind block = trmv::blk_seq_pair0;
  static constexpr trmv::form strided_form = trmv::form::plain;
  static trmv::plan plan_rows(int64_t m, const T*) { return {0, m, trmv::form::plain, trmv::form::plain}; }
  static void gdot(T* s, int64_t L, const T* x, const T* const* a, uintptr_t, uintptr_t) {
    trmv::dot_lanes<V, false, simd::hs_halves, false>(s, L, 0, x, a);
  }
  static T rdot(T s, int nt, const T* x, const T* a) { return trmv::rdot_seq(s, nt, x, a); }
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return trmv::dot_strided<T, 16, false, simd::hs_halves, true, false, false>(s, L, 0, x, inc, a);
  }
};
}  // namespace

QVN_TRMV_REAL_MEMBERS(s, avx, float, 32, strmv_pol)

QVN_TARGET_NS_END
