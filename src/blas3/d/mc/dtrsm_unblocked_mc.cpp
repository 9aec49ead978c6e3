// The unblocked DTRSM solver of the mc target: SSSE3 build, steps to a 16-byte boundary of the
// written vector.
#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrsm_unblocked_body.h"

QVN_TARGET_NS_BEGIN

namespace {
struct unblocked_policy {
  using V = simd::f64x2;
  static constexpr int64_t unroll = 8;
  static constexpr trsm_unb::dot_form dot = trsm_unb::dot_form::sum8_peel;
  static constexpr bool peel = true;
};
}  // namespace

void dtrsm_unblocked_mc(QVN_DTRXM11_ARGS) { trsm_unb::solve<unblocked_policy>(QVN_DTRXM11_FWD); }

QVN_TARGET_NS_END
