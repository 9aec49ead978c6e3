// The right-side CTRMM panel drivers of the mc target: one diagonal block of
// at most 128 columns, B := alpha*B*op(A(J, J)) over all rows, through the
// shared diagonal-block driver in its complex form: rows in chunks of 192
// (the packed area the variant sized for one 192 x 128 panel), groups of
// four columns for the small-order kernels, and each group's contribution
// from the block's other columns as one mode-8 update of the mc blocked
// CGEMM over the chunk packed once with alpha applied.
#include <cstdint>

#include "blas3/c/ctrmm.h"
#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/framework/trmm_right_block_body.h"

QVN_TARGET_NS_BEGIN

namespace {

constexpr int64_t panel_rows = 192;

using trmm_rblock::driver_case;

void drive(const driver_case<float>& dc, QVN_CTRMM_MC_PANEL_ARGS) {
  trmm_rblock::block_driver<float, cgemm_blocked_mc, panel_rows, 2>(dc, diag, m, k, alpha, a, lda,
                                                                    b, ldb, kobj);
}

}  // namespace

// op(A) upper (A upper with N, A lower with T or C): groups from the right.
void ctrmm_panel_right_upper_n_mc(QVN_CTRMM_MC_PANEL_ARGS) {
  drive({ctrmm_case_right_upper_n_mc, true, true}, diag, m, k, alpha, a, lda, b, ldb, kobj);
}
void ctrmm_panel_right_lower_t_mc(QVN_CTRMM_MC_PANEL_ARGS) {
  drive({ctrmm_case_right_lower_t_mc, true, false}, diag, m, k, alpha, a, lda, b, ldb, kobj);
}
void ctrmm_panel_right_lower_c_mc(QVN_CTRMM_MC_PANEL_ARGS) {
  drive({ctrmm_case_right_lower_c_mc, true, false, true}, diag, m, k, alpha, a, lda, b, ldb, kobj);
}
// op(A) lower: groups from the left.
void ctrmm_panel_right_lower_n_mc(QVN_CTRMM_MC_PANEL_ARGS) {
  drive({ctrmm_case_right_lower_n_mc, false, true}, diag, m, k, alpha, a, lda, b, ldb, kobj);
}
void ctrmm_panel_right_upper_t_mc(QVN_CTRMM_MC_PANEL_ARGS) {
  drive({ctrmm_case_right_upper_t_mc, false, false}, diag, m, k, alpha, a, lda, b, ldb, kobj);
}
void ctrmm_panel_right_upper_c_mc(QVN_CTRMM_MC_PANEL_ARGS) {
  drive({ctrmm_case_right_upper_c_mc, false, false, true}, diag, m, k, alpha, a, lda, b, ldb, kobj);
}

QVN_TARGET_NS_END
