// What the mc target's STRSM and STRMM use, in one place: the shared mc
// road (blas3/s/strxm_road.h) over the left-side recursive solvers and
// splitters, the right-side panel drivers and small kernels, the unblocked
// routines of this folder, the mc SGEMM beta scaling and blocked driver, and
// row 0 of the mc kernel object.
#include "blas3/framework/l3_kobj.h"
#include "blas3/s/mc/sl3_kobj_mc.h"
#include "blas3/s/mc/strmm_mc.h"
#include "blas3/s/mc/strsm_mc.h"
#include "blas3/s/strxm.h"
#include "blas3/s/strxm_road.h"

QVN_TARGET_NS_BEGIN

namespace {

struct strxm_callees_mc : strxm_road::runtime_callees {
  static void beta(QVN_GEMM_BETA_PARAMS(float)) { sgemm_beta_mc(m, n, beta, c, ldc); }
  static constexpr auto trsm_unblocked = &strsm_unblocked_mc;
  static constexpr auto trmm_unblocked = &strmm_unblocked_mc;
  // [upper][notrans]
  static constexpr strsm_left_sig* trsm_rec_left[2][2] = {
      {strsm_recursive_left_lower_t_mc, strsm_recursive_left_lower_n_mc},
      {strsm_recursive_left_upper_t_mc, strsm_recursive_left_upper_n_mc}};
  static constexpr strmm_left_sig* trmm_rec_left[2][2] = {
      {strmm_recursive_left_lower_t_mc, strmm_recursive_left_lower_n_mc},
      {strmm_recursive_left_upper_t_mc, strmm_recursive_left_upper_n_mc}};
  static constexpr strsm_panel_sig* trsm_panel[2][2] = {
      {strsm_panel_right_lower_t_mc, strsm_panel_right_lower_n_mc},
      {strsm_panel_right_upper_t_mc, strsm_panel_right_upper_n_mc}};
  static constexpr strmm_block_sig* trmm_panel[2][2] = {
      {strmm_panel_right_lower_t_mc, strmm_panel_right_lower_n_mc},
      {strmm_panel_right_upper_t_mc, strmm_panel_right_upper_n_mc}};
  static constexpr strsm_right_small_sig* trsm_case[2][2] = {
      {strsm_case_right_lower_t_mc, strsm_case_right_lower_n_mc},
      {strsm_case_right_upper_t_mc, strsm_case_right_upper_n_mc}};
  static constexpr strmm_right_small_sig* trmm_case[2][2] = {
      {strmm_case_right_lower_t_mc, strmm_case_right_lower_n_mc},
      {strmm_case_right_upper_t_mc, strmm_case_right_upper_n_mc}};
  static void kobj_clear(l3_kobj<float>* obj) { l3_kobj_clear(obj); }
  static void load_row(int32_t row, l3_kobj<float>* obj) { sl3_kobj_load_row_mc(row, obj); }
  static void set_blocks(int64_t mb, int64_t nb, int64_t kb, l3_kobj<float>* obj) {
    obj->mb = mb, obj->nb = nb, obj->kb = kb;
  }
  static int32_t gemm(QVN_GEMM_BLOCKED_PARAMS(float)) {
    return sgemm_blocked_mc(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, strategy, obj);
  }
};

}  // namespace

void strsm_mc(QVN_STRXM_ARGS) { strsm_road_mc<strxm_callees_mc>(QVN_STRXM_FWD); }
void strmm_mc(QVN_STRXM_ARGS) { strmm_road_mc<strxm_callees_mc>(QVN_STRXM_FWD); }

QVN_TARGET_NS_END
