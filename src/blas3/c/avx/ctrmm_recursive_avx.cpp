// The CTRMM variant of the avx target and its recursions: the shared
// recursion text over the target's CGEMM, beta scaling and small kernels.
// Side L scales B by alpha first (unless alpha is exactly one) and ends in
// diagonal blocks of at most 8 rows; side R carries alpha into every
// product and ends in blocks of at most 8 columns.
#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/ctrmm_avx.h"
#include "blas3/c/ctrmm_plan.h"
#include "blas3/c/ctrmm_recursive_body.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {
struct rec_avx {
  static constexpr auto& gemm = cgemm_avx;
  static constexpr auto& beta = cgemm_beta_avx;
  static constexpr auto& rec_left = ctrmm_recursive_left_avx;
  static constexpr auto& rec_right = ctrmm_recursive_right_avx;
  static constexpr auto& leaf_left = ctrmm_leaf_left_avx;
  static constexpr auto& leaf_right = ctrmm_right_small_select_avx;
  static constexpr ctrmm_small_sig* right_small[6] = {
      ctrmm_right_small_upper_n_avx, ctrmm_right_small_upper_t_avx,
      ctrmm_right_small_upper_c_avx, ctrmm_right_small_lower_n_avx,
      ctrmm_right_small_lower_t_avx, ctrmm_right_small_lower_c_avx};
  static constexpr ctrmm_small_sig* left_case[6] = {
      ctrmm_case_left_upper_n_avx, ctrmm_case_left_upper_t_avx, ctrmm_case_left_upper_c_avx,
      ctrmm_case_left_lower_n_avx, ctrmm_case_left_lower_t_avx, ctrmm_case_left_lower_c_avx};
};
}  // namespace

void ctrmm_recursive_left_avx(QVN_CTRMM_REC_PARAMS) {
  ctrmm_rec::left<rec_avx>(QVN_CTRMM_REC_FWD);
}
void ctrmm_recursive_right_avx(QVN_CTRMM_REC_PARAMS) {
  ctrmm_rec::right<rec_avx>(QVN_CTRMM_REC_FWD);
}
void ctrmm_right_small_select_avx(QVN_CTRMM_REC_PARAMS) {
  ctrmm_rec::select_right<rec_avx>(QVN_CTRMM_REC_FWD);
}
void ctrmm_leaf_left_avx(QVN_CTRMM_REC_PARAMS) {
  ctrmm_rec::select_left<rec_avx>(QVN_CTRMM_REC_FWD);
}

// The fifteen CTRMM arguments; the four string lengths are not read.
void ctrmm_avx(const char* side, const char* uplo, const char* transa, const char* diag,
               const int64_t* m, const int64_t* n, const float* alpha, const float* a,
               const int64_t* lda, float* b, const int64_t* ldb, int32_t side_len,
               int32_t uplo_len, int32_t transa_len, int32_t diag_len) {
  ctrmm_rec::variant<rec_avx>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, side_len,
                              uplo_len, transa_len, diag_len);
}

QVN_TARGET_NS_END
