// The unblocked DTRSM solver of the mc3 target: SSE4.2 build, unaligned accesses: results
// never depend on addresses.
#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrsm_unblocked_body.h"

QVN_TARGET_NS_BEGIN

namespace {
struct unblocked_policy {
  using V = simd::f64x2;
  static constexpr int64_t unroll = 8;
  static constexpr trsm_unb::dot_form dot = trsm_unb::dot_form::sum8;
  static constexpr bool peel = false;
};
}  // namespace

void dtrsm_unblocked_mc3(QVN_DTRXM11_ARGS) { trsm_unb::solve<unblocked_policy>(QVN_DTRXM11_FWD); }

QVN_TARGET_NS_END
