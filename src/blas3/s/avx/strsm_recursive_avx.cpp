// The recursive STRSM solvers of the avx target: leaves of the avx leaf
// drivers, updates through the avx blocked SGEMM (or sgemm_avx without a
// kernel object).
#include "blas3/s/avx/sgemm_variant_avx.h"
#include "blas3/s/avx/strsm_avx.h"
#include "blas3/s/mc3/strsm_recursive_body.h"
#include "blas3/s/sgemm.h"

QVN_TARGET_NS_BEGIN

namespace {
template <bool Left>
struct recursive_policy {
  static constexpr strsm_solver_sig* leaf = Left ? &strsm_leaf_left_avx : &strsm_leaf_right_avx;
  static constexpr auto blocked = &sgemm_blocked_avx;
  static constexpr auto plain = &sgemm_avx;
};
}  // namespace

void strsm_recursive_left_avx(const char* upper, const char* notrans, const char* trans_t,
                              const char* diag, const int64_t* m, const int64_t* n,
                              const float* alpha, const float* a, const int64_t* lda, float* b,
                              const int64_t* ldb, int64_t level, const int64_t* count,
                              const strsm_level* table, l3_kobj<float>* kobj) {
  strsm_rec::solve<recursive_policy<true>, true>(upper, notrans, trans_t, diag, m, n, alpha, a,
                                                 lda, b, ldb, level, count, table, kobj);
}
void strsm_recursive_right_avx(const char* upper, const char* notrans, const char* trans_t,
                               const char* diag, const int64_t* m, const int64_t* n,
                               const float* alpha, const float* a, const int64_t* lda, float* b,
                               const int64_t* ldb, int64_t level, const int64_t* count,
                               const strsm_level* table, l3_kobj<float>* kobj) {
  strsm_rec::solve<recursive_policy<false>, false>(upper, notrans, trans_t, diag, m, n, alpha, a,
                                                   lda, b, ldb, level, count, table, kobj);
}

QVN_TARGET_NS_END
