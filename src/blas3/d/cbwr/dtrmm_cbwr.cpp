// DTRMM of the cbwr set: the variant, the blocked driver and the
// diagonal-block driver over this set's case kernels and dgemm_cbwr.
#include "blas3/d/dgemm.h"
#include "blas3/d/dtrmm.h"
#include "blas3/d/dtrmm_drivers.h"

QVN_TARGET_NS_BEGIN

namespace {
struct dtrmm_cbwr_twin {
  static constexpr auto gemm = &dgemm_cbwr;
  static constexpr auto blocked = &dtrmm_blocked_cbwr;
  static constexpr auto diag_driver = &dtrmm_diag_driver_cbwr;
  static constexpr auto right_kernel = &dtrmm_kernel_right_cbwr;
  static dtrmm_left_kernel_sig* left_kernel(bool upper, bool notrans, bool even) {
    if (notrans)
      return upper ? (even ? dtrmm_kernel_left_upper_n_even_cbwr : dtrmm_kernel_left_upper_n_odd_cbwr)
                   : (even ? dtrmm_kernel_left_lower_n_even_cbwr : dtrmm_kernel_left_lower_n_odd_cbwr);
    return upper ? (even ? dtrmm_kernel_left_upper_t_even_cbwr : dtrmm_kernel_left_upper_t_odd_cbwr)
                 : (even ? dtrmm_kernel_left_lower_t_even_cbwr : dtrmm_kernel_left_lower_t_odd_cbwr);
  }
};
}  // namespace

QVN_DTRMM_DRIVER_MEMBERS(cbwr, dtrmm_cbwr_twin)

QVN_TARGET_NS_END
