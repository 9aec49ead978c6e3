// STRSV of the avx512 target: 16 lanes with masked tails, everything fused;
// op T folds its accumulators by halves and adds them to x(j).
#include "blas2/trsv/strsv_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct pol {
  static constexpr strsv_k::ncol nk = strsv_k::ncol::z16;
  static constexpr bool nfused = true, aligned = false, couple_fused = true;
  static constexpr strsv_k::tdot tk = strsv_k::tdot::z16a;
  static constexpr strsv_k::tgen gk = strsv_k::tgen::zchain;
  using VT = simd::f32x4;
  using VG = simd::f32x4;
  using V8 = simd::f32x4;
};
}  // namespace

QVN_STRSV_MEMBERS(avx512, pol)

QVN_TARGET_NS_END
