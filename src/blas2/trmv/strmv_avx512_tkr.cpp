// STRMV of the many-core target: as avx512 with the many-core combination
// order, and strided dots over two sets of sixteen lanes with the diagonal
// term added last.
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
    trmv::dot_two_pass<V, trmv::trmv_hs_manycore16>(s, L, x, a);
  }
  static T rdot(T s, int nt, const T* x, const T* a) {
    return trmv::rdot_lanes_then_s<T, 16, trmv::trmv_hs_manycore16>(s, nt, x, a);
  }
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return trmv::sdot_manycore32(s, L, x, inc, a);
  }
};
}  // namespace

QVN_TRMV_REAL_MEMBERS(s, avx512_tkr, float, 32, strmv_pol)

QVN_TARGET_NS_END
