// The recursive STRMM splitters of the mc3 target and the right leaf
// switch: updates through sgemm_mc3, the mc3 leaves.
#include "blas3/s/mc3/strmm_mc3.h"
#include "blas3/s/mc3/strmm_split_body.h"
#include "blas3/s/sgemm.h"

QVN_TARGET_NS_BEGIN

void strmm_right_small_select_mc3(QVN_STRMM_LEAF_ARGS) {
  (void)is_trans_t;
  strmm_kernel_sig* const k[2][2] = {
      {strmm_right_small_lower_t_mc3, strmm_right_small_lower_n_mc3},
      {strmm_right_small_upper_t_mc3, strmm_right_small_upper_n_mc3}};
  k[*is_upper != 0][*is_notrans != 0](diag, m, n, alpha, a, lda, b, ldb);
}

namespace {
struct strmm_split_policy {
  using level = strmm_split_level;
  static int64_t panel(const level& l) { return l.row_panel; }
  static constexpr auto gemm = &sgemm_mc3;
  static constexpr auto leaf_left = &strmm_leaf_left_mc3;
  static constexpr auto leaf_right = &strmm_right_small_select_mc3;
};
}  // namespace

void strmm_recursive_left_mc3(QVN_STRMM_LEAF_ARGS, int64_t level, const int64_t* last_level,
                              const strmm_split_level* levels) {
  strmm_split::split<strmm_split_policy, true>(is_upper, is_notrans, is_trans_t, diag, m, n, alpha,
                                               a, lda, b, ldb, level, last_level, levels);
}
void strmm_recursive_right_mc3(QVN_STRMM_LEAF_ARGS, int64_t level, const int64_t* last_level,
                               const strmm_split_level* levels) {
  strmm_split::split<strmm_split_policy, false>(is_upper, is_notrans, is_trans_t, diag, m, n, alpha,
                                                a, lda, b, ldb, level, last_level, levels);
}

QVN_TARGET_NS_END
