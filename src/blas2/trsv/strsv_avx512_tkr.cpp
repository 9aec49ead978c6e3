// STRSV of the avx512_tkr target: the many-core target, AVX-512F only: 32-row op N
// steps, the many-core fold, and hardware gathers on the op T general path.
#include "blas2/trsv/strsv_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
struct pol {
  static constexpr strsv_k::ncol nk = strsv_k::ncol::z32;
  static constexpr bool nfused = true, aligned = false, couple_fused = true;
  static constexpr strsv_k::tdot tk = strsv_k::tdot::z16b;
  static constexpr strsv_k::tgen gk = strsv_k::tgen::zgather;
  using VT = simd::f32x4;
  using VG = simd::f32x4;
  using V8 = simd::f32x4;
};
}  // namespace

QVN_STRSV_MEMBERS(avx512_tkr, pol)

QVN_TARGET_NS_END
