// The unblocked DTRSM solver of the avx target: AVX without fused steps, unaligned accesses,
// 16 partial sums in the dot products.
#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrsm_unblocked_body.h"

QVN_TARGET_NS_BEGIN

namespace {
struct unblocked_policy {
  using V = simd::f64x4;
  static constexpr int64_t unroll = 16;
  static constexpr trsm_unb::dot_form dot = trsm_unb::dot_form::sum16;
  static constexpr bool peel = false;
};
}  // namespace

void dtrsm_unblocked_avx(QVN_DTRXM11_ARGS) { trsm_unb::solve<unblocked_policy>(QVN_DTRXM11_FWD); }

QVN_TARGET_NS_END
