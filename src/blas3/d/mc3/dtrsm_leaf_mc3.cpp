// The DTRSM leaf drivers of the mc3 target: the leaf templates over the
// target's packing, solve kernels, plain solver and unpacked product.
#include "blas3/d/dgemm.h"
#include "blas3/d/dtrsm.h"
#include "blas3/d/mc3/dtrsm_leaf_body.h"
#include "blas3/d/mc3/dtrsm_leaf_mc3.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {
struct leaf_callees_mc3 {
  static constexpr auto& pack = dtrsm_pack_diag_inv_mc3;
  static constexpr auto& right_upper = dtrsm_kernel_right_upper_mc3;
  static constexpr auto& right_lower = dtrsm_kernel_right_lower_mc3;
  static constexpr auto& left_upper = dtrsm_kernel_left_upper_mc3;
  static constexpr auto& left_lower = dtrsm_kernel_left_lower_mc3;
  static constexpr auto& unblocked = dtrsm_unblocked_mc3;
  static constexpr auto& gemm = dgemm_nopack_mc3;
};
}  // namespace

void dtrsm_leaf_right_mc3(const char* upper, const char* notrans, const char* trans_t,
                          const char* diag, const int64_t* m, const int64_t* n,
                          const double* alpha, const double* a, const int64_t* lda, double* b,
                          const int64_t* ldb, int64_t level, const int64_t* last_level,
                          const dtrsm_level* levels) {
  dtrsm_leaf::right<leaf_callees_mc3>(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb,
                                      level, last_level, levels);
}

void dtrsm_leaf_left_mc3(const char* upper, const char* notrans, const char* trans_t,
                         const char* diag, const int64_t* m, const int64_t* n,
                         const double* alpha, const double* a, const int64_t* lda, double* b,
                         const int64_t* ldb, int64_t level, const int64_t* last_level,
                         const dtrsm_level* levels) {
  dtrsm_leaf::left<leaf_callees_mc3>(upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb,
                                     level, last_level, levels);
}

QVN_TARGET_NS_END
