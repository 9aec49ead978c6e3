// The recursive CTRMM of the mc3 target: the side-left and side-right
// recursions over the target's CGEMM and its leaf switches over its small
// kernels.
#include "blas3/c/ctrmm_plan.h"
#include "blas3/c/ctrmm_recursive_body.h"
#include "blas3/c/mc3/cgemm_mc3.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {
struct rec_mc3 {
  static constexpr auto& gemm = cgemm_mc3;
  static constexpr auto& leaf_left = ctrmm_leaf_left_mc3;
  static constexpr auto& leaf_right = ctrmm_right_small_select_mc3;
  static constexpr ctrmm_small_sig* right_small[6] = {
      ctrmm_right_small_upper_n_mc3, ctrmm_right_small_upper_t_mc3,
      ctrmm_right_small_upper_c_mc3, ctrmm_right_small_lower_n_mc3,
      ctrmm_right_small_lower_t_mc3, ctrmm_right_small_lower_c_mc3};
  static constexpr ctrmm_small_sig* left_case[6] = {
      ctrmm_case_left_upper_n_mc3, ctrmm_case_left_upper_t_mc3, ctrmm_case_left_upper_c_mc3,
      ctrmm_case_left_lower_n_mc3, ctrmm_case_left_lower_t_mc3, ctrmm_case_left_lower_c_mc3};
};
}  // namespace

void ctrmm_recursive_left_mc3(QVN_CTRMM_REC_ARGS) {
  ctrmm_rec::left<rec_mc3>(QVN_CTRMM_REC_FWD);
}
void ctrmm_recursive_right_mc3(QVN_CTRMM_REC_ARGS) {
  ctrmm_rec::right<rec_mc3>(QVN_CTRMM_REC_FWD);
}
void ctrmm_right_small_select_mc3(QVN_CTRMM_REC_ARGS) {
  ctrmm_rec::select_right<rec_mc3>(QVN_CTRMM_REC_FWD);
}
void ctrmm_leaf_left_mc3(QVN_CTRMM_REC_ARGS) {
  ctrmm_rec::select_left<rec_mc3>(QVN_CTRMM_REC_FWD);
}

QVN_TARGET_NS_END
