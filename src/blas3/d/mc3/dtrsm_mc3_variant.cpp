// dtrsm_mc3 and its two recursive solvers: the road templates bound to the
// mc3 leaf drivers, blocked driver, beta routine, kernel object and
// unblocked solver.
#include "blas3/d/dtrxm.h"

#include "blas3/d/dgemm.h"
#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrxm_road_runtime.h"
#include "blas3/d/dtrxm_road_trsm.h"
#include "blas3/d/mc3/dtrsm_leaf_mc3.h"

QVN_TARGET_NS_BEGIN

void dtrsm_recursive_left_mc3(QVN_DTRSM_REC_ARGS);
void dtrsm_recursive_right_mc3(QVN_DTRSM_REC_ARGS);

namespace {

// The mc3 leaves take no kernel object.
struct solver_callees : road_runtime {
  static void leaf_left(QVN_DTRSM_REC_ARGS) {
    (void)obj;
    dtrsm_leaf_left_mc3(upper, notrans, tletter, diag, m, n, alpha, a, lda, b,
                        ldb, level, last, table);
  }
  static void leaf_right(QVN_DTRSM_REC_ARGS) {
    (void)obj;
    dtrsm_leaf_right_mc3(upper, notrans, tletter, diag, m, n, alpha, a, lda, b,
                         ldb, level, last, table);
  }
  static int32_t gemm(QVN_DGEMM_BLOCKED_ARGS) { return dgemm_blocked_mc3(QVN_DGEMM_BLOCKED_FWD); }
};

struct dtrsm_callees : road_runtime {
  static constexpr dtrsm_road_kind kind = dtrsm_road_kind::mc3;
  static void beta(const int64_t* m, const int64_t* n, const double* alpha, double* b,
                   const int64_t* ldb) {
    dgemm_beta_mc3(m, n, alpha, b, ldb);
  }
  static void unblocked(QVN_DTRXM11_ARGS) { dtrsm_unblocked_mc3(QVN_DTRXM11_FWD); }
  static void rec_left(QVN_DTRSM_REC_ARGS) { dtrsm_recursive_left_mc3(QVN_DTRSM_REC_FWD); }
  static void rec_right(QVN_DTRSM_REC_ARGS) { dtrsm_recursive_right_mc3(QVN_DTRSM_REC_FWD); }
  static void kobj_clear(l3_kobj<double>* obj) { l3_kobj_clear<double>(obj); }
  static void kobj_init(l3_kobj<double>* obj) { dl3_kobj_init_mc3(obj); }
};

}  // namespace

void dtrsm_recursive_left_mc3(QVN_DTRSM_REC_ARGS) {
  dtrsm_recursive_left<solver_callees>(QVN_DTRSM_REC_FWD);
}
void dtrsm_recursive_right_mc3(QVN_DTRSM_REC_ARGS) {
  dtrsm_recursive_right<solver_callees>(QVN_DTRSM_REC_FWD);
}
void dtrsm_mc3(QVN_DTRXM_ARGS) { dtrsm_road<dtrsm_callees>(QVN_DTRXM_FWD); }

QVN_TARGET_NS_END
