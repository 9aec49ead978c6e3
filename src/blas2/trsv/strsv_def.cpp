// STRSV of the def target: SSE2, unaligned accesses; the op T stride-one
// dots start after up to three rows taken one at a time, at a 16-byte
// boundary, so their bits depend on where A and x lie.
#include "blas2/trsv/strsv_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct pol {
  static constexpr strsv_k::ncol nk = strsv_k::ncol::peel;
  static constexpr bool nfused = false, aligned = false, couple_fused = false;
  static constexpr strsv_k::tdot tk = strsv_k::tdot::peel4;
  static constexpr strsv_k::tgen gk = strsv_k::tgen::chain;
  using VT = simd::f32x4;
  using VG = simd::f32x4;
  using V8 = simd::f32x4;
};
}  // namespace

QVN_STRSV_MEMBERS(def, pol)

QVN_TARGET_NS_END
