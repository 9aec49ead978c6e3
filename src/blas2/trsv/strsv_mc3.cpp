// STRSV of the mc3 target: the reproducible stride-one arithmetic; the op T
// general path is a 4-lane dot with x fetched lane by lane.
#include "blas2/trsv/strsv_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct pol {
  static constexpr strsv_k::ncol nk = strsv_k::ncol::eight;
  static constexpr bool nfused = false, aligned = false, couple_fused = false;
  static constexpr strsv_k::tdot tk = strsv_k::tdot::lane4;
  static constexpr strsv_k::tgen gk = strsv_k::tgen::gather4;
  using VT = simd::f32x4;
  using VG = simd::f32x4;
  using V8 = simd::f32x4;
};
}  // namespace

QVN_STRSV_MEMBERS(mc3, pol)

QVN_TARGET_NS_END
