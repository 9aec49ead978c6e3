// The recursive STRMM splitters of the avx target: updates through
// sgemm_avx, the avx leaves. With the variant's table every block pushes
// its entry values into the part already done before its own triangle.
#include "blas3/s/avx/sgemm_variant_avx.h"
#include "blas3/s/avx/strmm_avx.h"
#include "blas3/s/mc3/strmm_split_body.h"
#include "blas3/s/sgemm.h"

QVN_TARGET_NS_BEGIN

namespace {
struct strmm_split_policy {
  using level = strmm_split_level;
  static int64_t panel(const level& l) { return l.row_panel; }
  static constexpr auto gemm = &sgemm_avx;
  static constexpr auto leaf_left = &strmm_leaf_left_avx;
  static constexpr auto leaf_right = &strmm_right_small_select_avx;
};
}  // namespace

void strmm_recursive_left_avx(QVN_STRMM_AVX_LEAF_ARGS, int64_t level, const int64_t* last_level,
                              const strmm_split_level* levels) {
  strmm_split::split<strmm_split_policy, true>(is_upper, is_notrans, is_trans_t, diag, m, n, alpha,
                                               a, lda, b, ldb, level, last_level, levels);
}
void strmm_recursive_right_avx(QVN_STRMM_AVX_LEAF_ARGS, int64_t level, const int64_t* last_level,
                               const strmm_split_level* levels) {
  strmm_split::split<strmm_split_policy, false>(is_upper, is_notrans, is_trans_t, diag, m, n, alpha,
                                                a, lda, b, ldb, level, last_level, levels);
}

QVN_TARGET_NS_END
