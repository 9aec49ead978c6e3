// DTRMM of the def set: the variant, the blocked driver and the
// diagonal-block driver over this set's case kernels and dgemm_def.
#include "blas3/d/dgemm.h"
#include "blas3/d/dtrmm.h"
#include "blas3/d/dtrmm_drivers.h"

QVN_TARGET_NS_BEGIN

namespace {
struct dtrmm_def_twin {
  static constexpr auto gemm = &dgemm_def;
  static constexpr auto blocked = &dtrmm_blocked_def;
  static constexpr auto diag_driver = &dtrmm_diag_driver_def;
  static constexpr auto right_kernel = &dtrmm_kernel_right_def;
  static dtrmm_left_kernel_sig* left_kernel(bool upper, bool notrans, bool even) {
    if (notrans)
      return upper ? (even ? dtrmm_kernel_left_upper_n_even_def : dtrmm_kernel_left_upper_n_odd_def)
                   : (even ? dtrmm_kernel_left_lower_n_even_def : dtrmm_kernel_left_lower_n_odd_def);
    return upper ? (even ? dtrmm_kernel_left_upper_t_even_def : dtrmm_kernel_left_upper_t_odd_def)
                 : (even ? dtrmm_kernel_left_lower_t_even_def : dtrmm_kernel_left_lower_t_odd_def);
  }
};
}  // namespace

QVN_DTRMM_DRIVER_MEMBERS(def, dtrmm_def_twin)

QVN_TARGET_NS_END
