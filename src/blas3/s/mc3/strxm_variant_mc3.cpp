// What the mc3 target's STRSM and STRMM use, in one place: the shared
// road over the target's recursive solvers and splitters
// (blas3/s/strxm_road.h), the mc3 SGEMM beta scaling and kernel object
// (sl3_kobj_init_mc3), the unblocked solver strsm_unblocked_mc3 (not reached: the mc3 road needs no buffer), and the STRMM case
// kernels of the target. The splitters keep their own three-word level
// records, filled from the road's table (strxm_road::split_table).
#include "blas3/framework/l3_kobj.h"
#include "blas3/s/mc3/sgemm_variant_mc3.h"
#include "blas3/s/mc3/strmm_mc3.h"
#include "blas3/s/mc3/strsm_mc3.h"
#include "blas3/s/strxm.h"
#include "blas3/s/strxm_road.h"

QVN_TARGET_NS_BEGIN

namespace {

struct strxm_callees_mc3 : strxm_road::runtime_callees {
  static constexpr bool avx = false;
  static void beta(QVN_GEMM_BETA_PARAMS(float)) { sgemm_beta_mc3(m, n, beta, c, ldc); }
  static constexpr auto unblocked = &strsm_unblocked_mc3;
  static constexpr auto trsm_left = &strsm_recursive_left_mc3;
  static constexpr auto trsm_right = &strsm_recursive_right_mc3;
  static void trmm_left(QVN_STRMM_REC_PARAMS) {
    const strxm_road::split_table s(table, count);
    strmm_recursive_left_mc3(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level, count,
                             s.levels);
  }
  static void trmm_right(QVN_STRMM_REC_PARAMS) {
    const strxm_road::split_table s(table, count);
    strmm_recursive_right_mc3(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level, count,
                              s.levels);
  }
  // [upper][notrans]
  static constexpr strxm_road::small_sig* trmm_small[2][2] = {
      {strmm_right_small_lower_t_mc3, strmm_right_small_lower_n_mc3},
      {strmm_right_small_upper_t_mc3, strmm_right_small_upper_n_mc3}};
  static constexpr strxm_road::small_sig* trmm_case_left[2][2] = {
      {strmm_case_left_lower_t_mc3, strmm_case_left_lower_n_mc3},
      {strmm_case_left_upper_t_mc3, strmm_case_left_upper_n_mc3}};
  static void prepare(l3_kobj<float>* obj) {
    l3_kobj_clear(obj);
    sl3_kobj_init_mc3(obj);
  }
};

}  // namespace

void strsm_mc3(QVN_STRXM_ARGS) { strsm_road<strxm_callees_mc3>(QVN_STRXM_FWD); }
void strmm_mc3(QVN_STRXM_ARGS) { strmm_road<strxm_callees_mc3>(QVN_STRXM_FWD); }

QVN_TARGET_NS_END
