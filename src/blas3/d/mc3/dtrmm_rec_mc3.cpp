// The side-L and side-R recursions of the mc3 DTRMM: the recursion
// templates over the target's general product and its two leaves.
#include "blas3/d/dgemm.h"
#include "blas3/d/mc3/dtrmm_mc3.h"
#include "blas3/d/mc3/dtrmm_rec_body.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {
struct rec_callees_mc3 {
  static constexpr auto& gemm = dgemm_mc3;
  static constexpr auto& leaf_left = dtrmm_leaf_left_mc3;
  static constexpr auto& leaf_right = dtrmm_right_small_select_mc3;
};
}  // namespace

void dtrmm_recursive_left_mc3(const char* upper, const char* notrans,
                              const char* trans_t, const char* diag, const int64_t* m,
                              const int64_t* n, const double* alpha, const double* a,
                              const int64_t* lda, double* b, const int64_t* ldb, int64_t level,
                              const int64_t* last_level, const dtrmm_level* levels) {
  dtrmm_rec::left<rec_callees_mc3>(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb,
                                   level, last_level, levels);
}

void dtrmm_recursive_right_mc3(const char* upper, const char* notrans,
                               const char* trans_t, const char* diag, const int64_t* m,
                               const int64_t* n, const double* alpha, const double* a,
                               const int64_t* lda, double* b, const int64_t* ldb, int64_t level,
                               const int64_t* last_level, const dtrmm_level* levels) {
  dtrmm_rec::right<rec_callees_mc3>(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb,
                                    level, last_level, levels);
}

QVN_TARGET_NS_END
