// STRMV of the avx512 target: sixteen fused lanes in the grouped dots with a
// second pass for the leftover terms, eight lanes in the strided dots.
#include "blas2/sgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_real_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct strmv_pol {
  using T = float;
  using V = simd::f32x16;
  static constexpr bool has_fma = true, fused = true;
  static constexpr trmv::block_kind block = trmv::blk_fma;
  static constexpr trmv::form strided_form = trmv::form::split;
  static trmv::plan plan_rows(int64_t m, const T*) { return {0, m, trmv::form::chain, trmv::form::chain}; }
  static void gdot(T* s, int64_t L, const T* x, const T* const* a, uintptr_t, uintptr_t) {
    trmv::dot_two_pass<V, simd::hs_halves>(s, L, x, a);
  }
  static T rdot(T s, int nt, const T* x, const T* a) {
    return trmv::rdot_lanes_then_s<T, 16, simd::hs_halves>(s, nt, x, a);
  }
  // Pairwise over eight lanes; the leftover terms fused from the highest row.
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return trmv::dot_strided<T, 8, true, simd::hs_pairs, true, true, true>(s, L, 0, x, inc, a);
  }
};
}  // namespace

QVN_TRMV_REAL_MEMBERS(s, avx512, float, 32, strmv_pol)

QVN_TARGET_NS_END
