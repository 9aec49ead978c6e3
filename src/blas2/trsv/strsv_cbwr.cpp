// STRSV of the cbwr target: reproducible: SSE2, no address test, no fused
// step; the bits depend only on the values, nb and incx.
#include "blas2/trsv/strsv_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct pol {
  static constexpr strsv_k::ncol nk = strsv_k::ncol::eight;
  static constexpr bool nfused = false, aligned = false, couple_fused = false;
  static constexpr strsv_k::tdot tk = strsv_k::tdot::lane4;
  static constexpr strsv_k::tgen gk = strsv_k::tgen::chain;
  using VT = simd::f32x4;
  using VG = simd::f32x4;
  using V8 = simd::f32x4;
};
}  // namespace

QVN_STRSV_MEMBERS(cbwr, pol)

QVN_TARGET_NS_END
