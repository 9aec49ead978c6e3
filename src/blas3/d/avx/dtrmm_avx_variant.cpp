// dtrmm_avx: the road template bound to the avx in-register, recursive and
// unblocked routines and the avx beta routine.
#include "blas3/d/dtrxm.h"

#include "blas3/d/avx/dtrmm_avx_kernels.h"
#include "blas3/d/avx/dtrmm_split_avx.h"
#include "blas3/d/dgemm.h"
#include "blas3/d/dtrxm_road_runtime.h"
#include "blas3/d/dtrxm_road_trmm.h"

QVN_TARGET_NS_BEGIN

// The avx recursions: the splitters over the avx DGEMM variant, the left
// leaf and the right-side selector.
void dtrmm_recursive_left_avx(const char* upper, const char* notrans, const char* tletter,
                              const char* diag, const int64_t* m, const int64_t* n,
                              const double* alpha, const double* a, const int64_t* lda,
                              double* b, const int64_t* ldb, int64_t level, const int64_t* last,
                              const dtrmm_level* table) {
  dtrmm_split_plan<dtrmm_split_calls_avx>::left(upper, notrans, tletter, diag, m, n, alpha, a,
                                                lda, b, ldb, level, last, table);
}
void dtrmm_recursive_right_avx(const char* upper, const char* notrans, const char* tletter,
                               const char* diag, const int64_t* m, const int64_t* n,
                               const double* alpha, const double* a, const int64_t* lda,
                               double* b, const int64_t* ldb, int64_t level, const int64_t* last,
                               const dtrmm_level* table) {
  dtrmm_split_plan<dtrmm_split_calls_avx>::right(upper, notrans, tletter, diag, m, n, alpha, a,
                                                 lda, b, ldb, level, last, table);
}

namespace {

struct dtrmm_callees : road_runtime {
  static constexpr dtrmm_road_kind kind = dtrmm_road_kind::avx;
  static void beta(const int64_t* m, const int64_t* n, const double* alpha, double* b,
                   const int64_t* ldb) {
    dgemm_beta_avx(m, n, alpha, b, ldb);
  }
  static constexpr trmm_small_fn* small = dtrmm_small_avx;
  static void unblocked(QVN_DTRXM11_ARGS) { dtrmm_unblocked_avx(QVN_DTRXM11_FWD); }
  static void rec_left(QVN_DTRMM_REC_ARGS) {
    dtrmm_recursive_left_avx(upper, notrans, tletter, diag, m, n, alpha, a, lda,
                             b, ldb, level, last, table);
  }
  static void rec_right(QVN_DTRMM_REC_ARGS) {
    dtrmm_recursive_right_avx(upper, notrans, tletter, diag, m, n, alpha, a,
                              lda, b, ldb, level, last, table);
  }
};

}  // namespace

void dtrmm_avx(QVN_DTRXM_ARGS) { dtrmm_road<dtrmm_callees>(QVN_DTRXM_FWD); }

QVN_TARGET_NS_END
