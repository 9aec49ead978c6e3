// dtrmm_mc3: the road template bound to the mc3 in-register, recursive,
// right-side small and unblocked routines, the mc3 kernel object and beta
// routine.
#include "blas3/d/dtrxm.h"

#include "blas3/d/dgemm.h"
#include "blas3/d/dtrxm_road_runtime.h"
#include "blas3/d/dtrxm_road_trmm.h"
#include "blas3/d/mc3/dtrmm_mc3.h"

QVN_TARGET_NS_BEGIN

namespace {

struct dtrmm_callees : road_runtime {
  static constexpr dtrmm_road_kind kind = dtrmm_road_kind::mc3;
  static void beta(const int64_t* m, const int64_t* n, const double* alpha, double* b,
                   const int64_t* ldb) {
    dgemm_beta_mc3(m, n, alpha, b, ldb);
  }
  static constexpr trmm_small_fn* small = dtrmm_small_mc3;
  static void unblocked(QVN_DTRXM11_ARGS) { dtrmm_unblocked_mc3(QVN_DTRXM11_FWD); }
  static void rec_left(QVN_DTRMM_REC_ARGS) {
    dtrmm_recursive_left_mc3(upper, notrans, tletter, diag, m, n, alpha, a, lda,
                             b, ldb, level, last, table);
  }
  static void rec_right(QVN_DTRMM_REC_ARGS) {
    dtrmm_recursive_right_mc3(upper, notrans, tletter, diag, m, n, alpha, a,
                              lda, b, ldb, level, last, table);
  }
  // [upper][transposed]
  static constexpr trmm_right_small_fn* right_small[2][2] = {
      {dtrmm_right_small_lower_n_mc3, dtrmm_right_small_lower_t_mc3},
      {dtrmm_right_small_upper_n_mc3, dtrmm_right_small_upper_t_mc3}};
  static void kobj_clear(l3_kobj<double>* obj) { l3_kobj_clear<double>(obj); }
  static void kobj_init(l3_kobj<double>* obj) { dl3_kobj_init_mc3(obj); }
};

}  // namespace

void dtrmm_mc3(QVN_DTRXM_ARGS) { dtrmm_road<dtrmm_callees>(QVN_DTRXM_FWD); }

QVN_TARGET_NS_END
