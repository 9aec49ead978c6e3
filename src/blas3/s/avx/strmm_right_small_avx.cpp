// The right-side small-triangle STRMM kernels of the avx target: rows in
// blocks of eight, no fused steps.
#include "blas3/s/avx/strmm_avx.h"
#include "blas3/s/mc3/strmm_right_small_body.h"

QVN_TARGET_NS_BEGIN

namespace {
struct strmm_rs_policy {
  using V = simd::f32x8;
  static constexpr auto scal = &sscal_avx;
};
using strmm_rs::rk;
}  // namespace

void strmm_right_small_upper_n_avx(QVN_STRMM_AVX_KERNEL_ARGS) {
  strmm_rs::kernel<strmm_rs_policy, rk::upper_n>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_right_small_lower_n_avx(QVN_STRMM_AVX_KERNEL_ARGS) {
  strmm_rs::kernel<strmm_rs_policy, rk::lower_n>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_right_small_upper_t_avx(QVN_STRMM_AVX_KERNEL_ARGS) {
  strmm_rs::kernel<strmm_rs_policy, rk::upper_t>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_right_small_lower_t_avx(QVN_STRMM_AVX_KERNEL_ARGS) {
  strmm_rs::kernel<strmm_rs_policy, rk::lower_t>(diag, m, n, alpha, a, lda, b, ldb);
}

void strmm_right_small_select_avx(QVN_STRMM_AVX_LEAF_ARGS) {
  (void)is_trans_t;
  strmm_kernel_sig* const k[2][2] = {
      {strmm_right_small_lower_t_avx, strmm_right_small_lower_n_avx},
      {strmm_right_small_upper_t_avx, strmm_right_small_upper_n_avx}};
  k[*is_upper != 0][*is_notrans != 0](diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
