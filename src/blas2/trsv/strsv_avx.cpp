// STRSV of the avx target: op N in 128-bit steps, op T 8-lane dots of
// 16-row chunks; nothing fused.
#include "blas2/trsv/strsv_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct pol {
  static constexpr strsv_k::ncol nk = strsv_k::ncol::eight;
  static constexpr bool nfused = false, aligned = false, couple_fused = false;
  static constexpr strsv_k::tdot tk = strsv_k::tdot::lane8;
  static constexpr strsv_k::tgen gk = strsv_k::tgen::gather8;
  using VT = simd::f32x8;
  using VG = simd::f32x8;
  using V8 = simd::f32x8;
};
}  // namespace

QVN_STRSV_MEMBERS(avx, pol)

QVN_TARGET_NS_END
