// The right-side small-triangle STRMM kernels of the mc3 target: rows in
// groups of four.
#include "blas3/s/mc3/strmm_mc3.h"
#include "blas3/s/mc3/strmm_right_small_body.h"

QVN_TARGET_NS_BEGIN

namespace {
struct strmm_rs_policy {
  using V = simd::f32x4;
  static constexpr auto scal = &sscal_mc3;
};
using strmm_rs::rk;
}  // namespace

void strmm_right_small_upper_n_mc3(QVN_STRMM_KERNEL_ARGS) {
  strmm_rs::kernel<strmm_rs_policy, rk::upper_n>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_right_small_lower_n_mc3(QVN_STRMM_KERNEL_ARGS) {
  strmm_rs::kernel<strmm_rs_policy, rk::lower_n>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_right_small_upper_t_mc3(QVN_STRMM_KERNEL_ARGS) {
  strmm_rs::kernel<strmm_rs_policy, rk::upper_t>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_right_small_lower_t_mc3(QVN_STRMM_KERNEL_ARGS) {
  strmm_rs::kernel<strmm_rs_policy, rk::lower_t>(diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
