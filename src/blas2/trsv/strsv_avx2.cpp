// STRSV of the avx2 target: every op N update and coupling fused; op T
// pairs take fused 8-lane chunks for the first column, plain ones for the
// second, then one plain 4-lane eight-row step.
#include "blas2/trsv/strsv_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct pol {
  static constexpr strsv_k::ncol nk = strsv_k::ncol::avx2;
  static constexpr bool nfused = true, aligned = false, couple_fused = true;
  static constexpr strsv_k::tdot tk = strsv_k::tdot::lane8_step;
  static constexpr strsv_k::tgen gk = strsv_k::tgen::avx2;
  using VT = simd::f32x8;
  using VG = simd::f32x8;
  using V8 = simd::f32x8;
};
}  // namespace

QVN_STRSV_MEMBERS(avx2, pol)

QVN_TARGET_NS_END
