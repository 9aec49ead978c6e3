// The CTRMM variant of the avx target and its recursions: the shared
// recursion text over the target's CGEMM, beta scaling and small kernels.
// Side L scales B by alpha first (unless alpha is exactly one) and ends in
// diagonal blocks of at most 8 rows; side R carries alpha into every
// product and ends in blocks of at most 8 columns.
#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/ctrmm_avx.h"
#include "blas3/c/ctrmm_plan.h"
#include "blas3/c/ctrmm_recursive_body.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {
struct rec_avx {
  static constexpr auto& gemm = cgemm_avx;
  static constexpr auto& beta = cgemm_beta_avx;
  static constexpr auto& rec_left = ctrmm_recursive_left_avx;
  static constexpr auto& rec_right = ctrmm_recursive_right_avx;
  static constexpr auto& leaf_left = ctrmm_leaf_left_avx;
  static constexpr auto& leaf_right = ctrmm_right_small_select_avx;
  static constexpr ctrmm_small_sig* right_small[6] = {
      ctrmm_right_small_upper_n_avx, ctrmm_right_small_upper_t_avx,
      ctrmm_right_small_upper_c_avx, ctrmm_right_small_lower_n_avx,
      ctrmm_right_small_lower_t_avx, ctrmm_right_small_lower_c_avx};
  static constexpr ctrmm_small_sig* left_case[6] = {
      ctrmm_case_left_upper_n_avx, ctrmm_case_left_upper_t_avx, ctrmm_case_left_upper_c_avx,
      ctrmm_case_left_lower_n_avx, ctrmm_case_left_lower_t_avx, ctrmm_case_left_lower_c_avx};
};
}  // namespace

void ctrmm_recursive_left_avx(QVN_CTRMM_REC_ARGS) {
  ctrmm_rec::left<rec_avx>(QVN_CTRMM_REC_FWD);
}
void ctrmm_recursive_right_avx(QVN_CTRMM_REC_ARGS) {
  ctrmm_rec::right<rec_avx>(QVN_CTRMM_REC_FWD);
}
void ctrmm_right_small_select_avx(QVN_CTRMM_REC_ARGS) {
  ctrmm_rec::select_right<rec_avx>(QVN_CTRMM_REC_FWD);
}
void ctrmm_leaf_left_avx(QVN_CTRMM_REC_ARGS) {
  ctrmm_rec::select_left<rec_avx>(QVN_CTRMM_REC_FWD);
}

// The fifteen CTRMM arguments; the four string lengths are not read.
void ctrmm_avx(QVN_CTRMM_ARGS) { ctrmm_rec::variant<rec_avx>(QVN_CTRMM_FWD); }

QVN_TARGET_NS_END
