// The recursive STRSM solvers of the mc3 target: leaves of the mc3 leaf
// drivers, updates through the mc3 blocked SGEMM (or sgemm_mc3 without a
// kernel object).
#include "blas3/s/mc3/strsm_mc3.h"
#include "blas3/s/mc3/strsm_recursive_body.h"
#include "blas3/s/mc3/sgemm_variant_mc3.h"
#include "blas3/s/sgemm.h"

QVN_TARGET_NS_BEGIN

namespace {
// The mc3 leaves take the first eleven arguments.
template <bool Left>
void leaf15(const char* upper, const char* notrans, const char* trans_t, const char* diag,
            const int64_t* m, const int64_t* n, const float* alpha, const float* a,
            const int64_t* lda, float* b, const int64_t* ldb, int64_t, const int64_t*,
            const strsm_level*, l3_kobj<float>*) {
  (Left ? strsm_leaf_left_mc3 : strsm_leaf_right_mc3)(upper, notrans, trans_t, diag, m, n, alpha,
                                                      a, lda, b, ldb);
}
template <bool Left>
struct recursive_policy {
  static constexpr strsm_solver_sig* leaf = &leaf15<Left>;
  static constexpr auto blocked = &sgemm_blocked_mc3;
  static constexpr auto plain = &sgemm_mc3;
};
}  // namespace

void strsm_recursive_left_mc3(const char* upper, const char* notrans, const char* trans_t,
                              const char* diag, const int64_t* m, const int64_t* n,
                              const float* alpha, const float* a, const int64_t* lda, float* b,
                              const int64_t* ldb, int64_t level, const int64_t* count,
                              const strsm_level* table, l3_kobj<float>* kobj) {
  strsm_rec::solve<recursive_policy<true>, true>(upper, notrans, trans_t, diag, m, n, alpha, a,
                                                 lda, b, ldb, level, count, table, kobj);
}
void strsm_recursive_right_mc3(const char* upper, const char* notrans, const char* trans_t,
                               const char* diag, const int64_t* m, const int64_t* n,
                               const float* alpha, const float* a, const int64_t* lda, float* b,
                               const int64_t* ldb, int64_t level, const int64_t* count,
                               const strsm_level* table, l3_kobj<float>* kobj) {
  strsm_rec::solve<recursive_policy<false>, false>(upper, notrans, trans_t, diag, m, n, alpha, a,
                                                   lda, b, ldb, level, count, table, kobj);
}

QVN_TARGET_NS_END
