// The right-side diagonal-block drivers of the mc STRMM: the shared
// template of trmm_right_block_body.h (rows 512 at a time, groups of four
// columns through the small-order kernels, the rest of each group through
// the packed-operand GEMM on an alpha-scaled copy) on the mc single-
// precision GEMM. Upper N and lower T walk the groups from the right, lower
// N and upper T from the left.
#include <cstdint>

#include "blas3/framework/trmm_right_block_body.h"
#include "blas3/s/mc/sl3_kobj_mc.h"
#include "blas3/s/mc/strmm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

using scase = trmm_rblock::driver_case<float>;

void block_driver(const scase& dc, const char* diag, const int64_t* m, const int64_t* n,
                  const float* alpha, const float* a, const int64_t* lda, float* b,
                  const int64_t* ldb, skobj* obj) {
  trmm_rblock::block_driver<float, sgemm_blocked_mc>(dc, diag, m, n, alpha, a, lda, b, ldb, obj);
}

}  // namespace

void strmm_panel_right_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb, skobj* obj) {
  block_driver({strmm_case_right_upper_n_mc, true, true}, diag, m, n, alpha, a, lda, b, ldb, obj);
}
void strmm_right_block_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb, skobj* obj) {
  block_driver({strmm_right_small_lower_t_mc, true, false}, diag, m, n, alpha, a, lda, b, ldb,
               obj);
}
void strmm_right_block_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb, skobj* obj) {
  block_driver({strmm_right_small_lower_n_mc, false, true}, diag, m, n, alpha, a, lda, b, ldb,
               obj);
}
void strmm_right_block_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb, skobj* obj) {
  block_driver({strmm_right_small_upper_t_mc, false, false}, diag, m, n, alpha, a, lda, b, ldb,
               obj);
}

QVN_TARGET_NS_END
