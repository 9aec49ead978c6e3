// dtrmm_mc: the mc road template bound to the mc in-register, left
// splitter, right-side small and diagonal-block and unblocked routines, the
// mc kernel object (its A-pack slot packs alpha*B for the sweep), the
// blocked driver and the beta routine.
#include "blas3/d/dtrxm.h"

#include "blas3/d/dgemm.h"
#include "blas3/d/dtrxm_road_runtime.h"
#include "blas3/d/dtrxm_road_trmm.h"
#include "blas3/d/mc/dtrmm_mc.h"

QVN_TARGET_NS_BEGIN

namespace {

template <void (*Split)(const char*, const int64_t*, const int64_t*, const double*, const int64_t*,
                        double*, const int64_t*, double*, double*, double*, int64_t)>
void variant_split(const char* diag, const int64_t* m, const int64_t* n, const double* a,
                   const int64_t* lda, double* b, const int64_t* ldb, double* area_a,
                   double* area_b, double* area_c) {
  Split(diag, m, n, a, lda, b, ldb, area_a, area_b, area_c, 1);
}

struct dtrmm_callees : road_runtime {
  static void beta(const int64_t* m, const int64_t* n, const double* alpha, double* b,
                   const int64_t* ldb) {
    dgemm_beta_mc(m, n, alpha, b, ldb);
  }
  static constexpr trmm_small_fn* small = dtrmm_small_mc;
  static void unblocked(QVN_DTRXM11_ARGS) { dtrmm_unblocked_mc(QVN_DTRXM11_FWD); }
  // All three tables by [upper][transposed].
  static constexpr trmm_right_small_fn* right_small[2][2] = {
      {dtrmm_right_small_lower_n_mc, dtrmm_right_small_lower_t_mc},
      {dtrmm_right_small_upper_n_mc, dtrmm_right_small_upper_t_mc}};
  static constexpr trmm_left_split_fn* left_split[2][2] = {
      {variant_split<dtrmm_recursive_left_lower_n_mc>,
       variant_split<dtrmm_recursive_left_lower_t_mc>},
      {variant_split<dtrmm_recursive_left_upper_n_mc>,
       variant_split<dtrmm_recursive_left_upper_t_mc>}};
  static constexpr trmm_right_diag_fn* right_diag[2][2] = {
      {dtrmm_diag_block_right_lower_n_mc, dtrmm_right_block_lower_t_mc},
      {dtrmm_right_block_upper_n_mc, dtrmm_diag_block_right_upper_t_mc}};
  static void kobj_clear(l3_kobj<double>* obj) { l3_kobj_clear<double>(obj); }
  static void kobj_init(l3_kobj<double>* obj) { dl3_kobj_init_mc(obj); }
  static void params_row(int32_t row, l3_kobj<double>* obj) { dtrmm_params_row_mc(row, obj); }
  static int32_t gemm(QVN_DGEMM_BLOCKED_ARGS) { return dgemm_blocked_mc(QVN_DGEMM_BLOCKED_FWD); }
};

}  // namespace

void dtrmm_mc(QVN_DTRXM_ARGS) { dtrmm_road_mc<dtrmm_callees>(QVN_DTRXM_FWD); }

QVN_TARGET_NS_END
