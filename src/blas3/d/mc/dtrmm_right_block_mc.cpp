// The right-side diagonal-block drivers of the mc DTRMM (the shared
// template of trmm_right_block_body.h on the mc double-precision GEMM) and
// the load of the kernel object's parameters for that side.
#include <cstdint>

#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/d/mc/dtrmm_mc.h"
#include "blas3/framework/trmm_right_block_body.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

using dcase = trmm_rblock::driver_case<double>;

void block_driver(const dcase& dc, const char* diag, const int64_t* m, const int64_t* n,
                  const double* alpha, const double* a, const int64_t* lda, double* b,
                  const int64_t* ldb, l3_kobj<double>* obj) {
  trmm_rblock::block_driver<double, dgemm_blocked_mc>(dc, diag, m, n, alpha, a, lda, b, ldb, obj);
}

}  // namespace

void dtrmm_right_block_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb, l3_kobj<double>* obj) {
  block_driver({dtrmm_right_small_upper_n_mc, true, true}, diag, m, n, alpha, a, lda, b, ldb, obj);
}
void dtrmm_right_block_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb, l3_kobj<double>* obj) {
  block_driver({dtrmm_right_small_lower_t_mc, true, false}, diag, m, n, alpha, a, lda, b, ldb, obj);
}
void dtrmm_diag_block_right_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                       const double* alpha, const double* a, const int64_t* lda,
                                       double* b, const int64_t* ldb, l3_kobj<double>* obj) {
  block_driver({dtrmm_right_small_lower_n_mc, false, true}, diag, m, n, alpha, a, lda, b, ldb,
               obj);
}
void dtrmm_diag_block_right_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                       const double* alpha, const double* a, const int64_t* lda,
                                       double* b, const int64_t* ldb, l3_kobj<double>* obj) {
  block_driver({dtrmm_right_small_upper_t_mc, false, false}, diag, m, n, alpha, a, lda, b, ldb,
               obj);
}

int32_t dtrmm_params_row_mc(int32_t row, l3_kobj<double>* obj) {
  if (row != 0 && row != 1) return 1;
  l3_kobj_fill(obj, dl3_kobj_rows_mc[row], dl3_kobj_row_index_mc[row]);
  return 0;
}

QVN_TARGET_NS_END
