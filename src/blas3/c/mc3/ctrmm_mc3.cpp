// The CTRMM variant of the mc3 target: alpha zero fills B, side left
// scales B by alpha and runs the left recursion with alpha one, side right
// goes to a small kernel up to 8 columns and to the right recursion above.
#include "blas3/c/ctrmm.h"
#include "blas3/c/ctrmm_plan.h"
#include "blas3/c/ctrmm_recursive_body.h"
#include "blas3/c/kobj/cl3_kobj.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {
struct variant_mc3 {
  static constexpr auto& beta = cgemm_beta_mc3;
  static constexpr auto& rec_left = ctrmm_recursive_left_mc3;
  static constexpr auto& rec_right = ctrmm_recursive_right_mc3;
  static constexpr ctrmm_small_sig* right_small[6] = {
      ctrmm_right_small_upper_n_mc3, ctrmm_right_small_upper_t_mc3,
      ctrmm_right_small_upper_c_mc3, ctrmm_right_small_lower_n_mc3,
      ctrmm_right_small_lower_t_mc3, ctrmm_right_small_lower_c_mc3};
};
}  // namespace

void ctrmm_mc3(QVN_CTRMM_ARGS) { ctrmm_rec::variant<variant_mc3>(QVN_CTRMM_FWD); }

QVN_TARGET_NS_END
