// What the avx target's STRSM and STRMM use, in one place: the shared
// road over the target's recursive solvers and splitters
// (blas3/s/strxm_road.h), the avx SGEMM beta scaling and kernel object
// (sl3_kobj_init_avx), the unblocked solver strsm_unblocked_avx (no work memory, when the buffer is refused), and the STRMM case
// kernels of the target. The splitters keep their own three-word level
// records, filled from the road's table (strxm_road::split_table).
#include "blas3/framework/l3_kobj.h"
#include "blas3/s/avx/sgemm_variant_avx.h"
#include "blas3/s/avx/strmm_avx.h"
#include "blas3/s/avx/strsm_avx.h"
#include "blas3/s/strxm.h"
#include "blas3/s/strxm_road.h"

QVN_TARGET_NS_BEGIN

namespace {

struct strxm_callees_avx : strxm_road::runtime_callees {
  static constexpr bool avx = true;
  static void beta(QVN_GEMM_BETA_PARAMS(float)) { sgemm_beta_avx(m, n, beta, c, ldc); }
  static constexpr auto unblocked = &strsm_unblocked_avx;
  static constexpr auto trsm_left = &strsm_recursive_left_avx;
  static constexpr auto trsm_right = &strsm_recursive_right_avx;
  static void trmm_left(QVN_STRMM_REC_PARAMS) {
    const strxm_road::split_table s(table, count);
    strmm_recursive_left_avx(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level, count,
                             s.levels);
  }
  static void trmm_right(QVN_STRMM_REC_PARAMS) {
    const strxm_road::split_table s(table, count);
    strmm_recursive_right_avx(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level, count,
                              s.levels);
  }
  // [upper][notrans]
  static constexpr strxm_road::small_sig* trmm_small[2][2] = {
      {strmm_right_small_lower_t_avx, strmm_right_small_lower_n_avx},
      {strmm_right_small_upper_t_avx, strmm_right_small_upper_n_avx}};
  static constexpr strxm_road::small_sig* trmm_case_left[2][2] = {
      {strmm_leaf_left_lower_t_avx, strmm_leaf_left_lower_n_avx},
      {strmm_leaf_left_upper_t_avx, strmm_leaf_left_upper_n_avx}};
  static void prepare(l3_kobj<float>* obj) {
    l3_kobj_clear_avx(obj);
    sl3_kobj_init_avx(obj);
  }
};

}  // namespace

void strsm_avx(QVN_STRXM_ARGS) { strsm_road<strxm_callees_avx>(QVN_STRXM_FWD); }
void strmm_avx(QVN_STRXM_ARGS) { strmm_road<strxm_callees_avx>(QVN_STRXM_FWD); }

QVN_TARGET_NS_END
