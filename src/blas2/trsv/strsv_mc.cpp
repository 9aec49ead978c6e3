// STRSV of the mc target: the def algorithms, with aligned vector accesses
// wherever the peel has established the alignment (same bits as def).
#include "blas2/trsv/strsv_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct pol {
  static constexpr strsv_k::ncol nk = strsv_k::ncol::peel;
  static constexpr bool nfused = false, aligned = true, couple_fused = false;
  static constexpr strsv_k::tdot tk = strsv_k::tdot::peel4;
  static constexpr strsv_k::tgen gk = strsv_k::tgen::chain;
  using VT = simd::f32x4;
  using VG = simd::f32x4;
  using V8 = simd::f32x4;
};
}  // namespace

QVN_STRSV_MEMBERS(mc, pol)

QVN_TARGET_NS_END
