// The small-triangle STRSM kernels of the mc3 target: the four right-side
// kernels (orders up to 8 unrolled, column loops beyond) and the four
// left-side kernels, each one instantiation of its side's template.
#include "blas3/s/mc3/strsm_case_body.h"
#include "blas3/s/mc3/strsm_mc3.h"

QVN_TARGET_NS_BEGIN

namespace {
using strsm_case::right_policy;
constexpr int no_exc = 99;
// X*A = alpha*B, A upper: forward; column loops take the terms in
// increasing k after alpha; single rows of orders 4 .. 8 (unit, alpha 1)
// take column n-2 first in the last column.
struct right_upper_n { static constexpr right_policy value{true, false, false, false, 4, 8}; };
// X*A^T = alpha*B, A upper: backward, decreasing k, alpha last in the loops.
struct right_upper_t { static constexpr right_policy value{true, true, true, true, no_exc, 0}; };
// X*A = alpha*B, A lower: backward, the unrolled rows in decreasing k, the
// column loops in increasing k after alpha.
struct right_lower_n { static constexpr right_policy value{false, false, false, false, no_exc, 0}; };
// X*A^T = alpha*B, A lower: forward, alpha last in the loops; single rows
// of order 4 (unit, alpha 1) take column 2 first in the last column.
struct right_lower_t { static constexpr right_policy value{false, true, false, true, 4, 4}; };
}  // namespace

void strsm_case_right_upper_n_mc3(QVN_STRSM_KERNEL_ARGS) {
  strsm_case::right_kernel<right_upper_n>(QVN_STRSM_KERNEL_FWD);
}
void strsm_case_right_upper_t_mc3(QVN_STRSM_KERNEL_ARGS) {
  strsm_case::right_kernel<right_upper_t>(QVN_STRSM_KERNEL_FWD);
}
void strsm_solve_right_lower_n_mc3(QVN_STRSM_KERNEL_ARGS) {
  strsm_case::right_kernel<right_lower_n>(QVN_STRSM_KERNEL_FWD);
}
void strsm_solve_right_lower_t_mc3(QVN_STRSM_KERNEL_ARGS) {
  strsm_case::right_kernel<right_lower_t>(QVN_STRSM_KERNEL_FWD);
}
void strsm_solve_left_upper_n_mc3(QVN_STRSM_KERNEL_ARGS) {
  strsm_case::left_kernel<true, false>(QVN_STRSM_KERNEL_FWD);
}
void strsm_solve_left_upper_t_mc3(QVN_STRSM_KERNEL_ARGS) {
  strsm_case::left_kernel<true, true>(QVN_STRSM_KERNEL_FWD);
}
void strsm_solve_left_lower_n_mc3(QVN_STRSM_KERNEL_ARGS) {
  strsm_case::left_kernel<false, false>(QVN_STRSM_KERNEL_FWD);
}
void strsm_solve_left_lower_t_mc3(QVN_STRSM_KERNEL_ARGS) {
  strsm_case::left_kernel<false, true>(QVN_STRSM_KERNEL_FWD);
}

QVN_TARGET_NS_END
