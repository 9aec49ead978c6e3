// The mc DTRSM leaf drivers: the leaf templates (dtrsm_leaf_mc.h) over the
// mc pack, the mc solve kernels, the mc unblocked solver and the mc unpacked
// GEMM.
#include "blas3/d/mc/dtrsm_leaf_mc.h"

#include "blas3/d/dgemm.h"
#include "blas3/d/dtrsm.h"
#include "blas3/d/mc/dtrsm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {
struct leaf_callees {
  static constexpr auto* pack = &dtrsm_pack_diag_inv_mc;
  static constexpr auto* right_upper = &dtrsm_kernel_right_upper_mc;
  static constexpr auto* right_lower = &dtrsm_kernel_right_lower_mc;
  static constexpr auto* left_upper = &dtrsm_kernel_left_upper_mc;
  static constexpr auto* left_lower = &dtrsm_kernel_left_lower_mc;
  static constexpr auto* unblocked = &dtrsm_unblocked_mc;
  static constexpr auto* nopack = &dgemm_nopack_mc;
};
}  // namespace

void dtrsm_leaf_right_mc(const char* upper, const char* notrans, const char* tletter,
                         const char* diag, const int64_t* m, const int64_t* n, const double* alpha,
                         const double* a, const int64_t* lda, double* b, const int64_t* ldb,
                         int64_t level, const int64_t*, dtrsm_level* table, l3_kobj<double>*) {
  dtrsm_leaf_right<leaf_callees>(upper, notrans, tletter, diag, m, n, alpha, a, lda, b, ldb, level,
                                 table);
}

void dtrsm_leaf_left_mc(const char* upper, const char* notrans, const char* tletter,
                        const char* diag, const int64_t* m, const int64_t* n, const double* alpha,
                        const double* a, const int64_t* lda, double* b, const int64_t* ldb,
                        int64_t level, const int64_t*, dtrsm_level* table, l3_kobj<double>*) {
  dtrsm_leaf_left<leaf_callees>(upper, notrans, tletter, diag, m, n, alpha, a, lda, b, ldb, level,
                                table);
}

QVN_TARGET_NS_END
