// dtrsm_avx and its two recursive solvers: the road templates bound to the
// avx leaf drivers, blocked driver, beta routine, kernel object and
// unblocked solver.
#include "blas3/d/dtrxm.h"

#include "blas3/d/avx/dtrsm_avx_kernels.h"
#include "blas3/d/dgemm.h"
#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrxm_road_runtime.h"
#include "blas3/d/dtrxm_road_trsm.h"

QVN_TARGET_NS_BEGIN

void dtrsm_recursive_left_avx(QVN_DTRSM_REC_ARGS);
void dtrsm_recursive_right_avx(QVN_DTRSM_REC_ARGS);

namespace {

struct solver_callees : road_runtime {
  static void leaf_left(QVN_DTRSM_REC_ARGS) { dtrsm_leaf_left_avx(QVN_DTRSM_REC_FWD); }
  static void leaf_right(QVN_DTRSM_REC_ARGS) { dtrsm_leaf_right_avx(QVN_DTRSM_REC_FWD); }
  static int32_t gemm(QVN_DGEMM_BLOCKED_ARGS) { return dgemm_blocked_avx(QVN_DGEMM_BLOCKED_FWD); }
};

struct dtrsm_callees : road_runtime {
  static constexpr dtrsm_road_kind kind = dtrsm_road_kind::avx;
  static void beta(const int64_t* m, const int64_t* n, const double* alpha, double* b,
                   const int64_t* ldb) {
    dgemm_beta_avx(m, n, alpha, b, ldb);
  }
  static void unblocked(QVN_DTRXM11_ARGS) { dtrsm_unblocked_avx(QVN_DTRXM11_FWD); }
  static void rec_left(QVN_DTRSM_REC_ARGS) { dtrsm_recursive_left_avx(QVN_DTRSM_REC_FWD); }
  static void rec_right(QVN_DTRSM_REC_ARGS) { dtrsm_recursive_right_avx(QVN_DTRSM_REC_FWD); }
  static void kobj_clear(l3_kobj<double>* obj) { l3_kobj_clear_avx(obj); }
  static void kobj_init(l3_kobj<double>* obj) { dl3_kobj_init_avx(obj); }
};

}  // namespace

void dtrsm_recursive_left_avx(QVN_DTRSM_REC_ARGS) {
  dtrsm_recursive_left<solver_callees>(QVN_DTRSM_REC_FWD);
}
void dtrsm_recursive_right_avx(QVN_DTRSM_REC_ARGS) {
  dtrsm_recursive_right<solver_callees>(QVN_DTRSM_REC_FWD);
}
void dtrsm_avx(QVN_DTRXM_ARGS) { dtrsm_road<dtrsm_callees>(QVN_DTRXM_FWD); }

QVN_TARGET_NS_END
