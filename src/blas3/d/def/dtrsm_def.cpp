// DTRSM of the def target (reproducibility mode OFF): the variant, the blocked
// driver and the diagonal-block driver, bound to the def callees.
#include "blas3/d/dgemm.h"
#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrsm_case_body.h"
#include "blas3/d/dtrsm_sweep.h"

QVN_TARGET_NS_BEGIN

namespace {
struct twin {
  static constexpr auto gemm = &dgemm_def;
  static constexpr auto unblocked = &dtrsm_unblocked_def;
  static constexpr auto blocked = &dtrsm_blocked_def;
  static constexpr auto diag_driver = &dtrsm_diag_driver_def;
  static constexpr auto diag_solve = &dtrsm_diag_solve_def;
  static constexpr auto any_subnormal = &dvec_any_subnormal;
  // [upper][trans][odd]
  static dtrsm_case_sig* kernel(bool upper, bool trans, bool odd) {
    static dtrsm_case_sig* const k[2][2][2] = {
        {{&dtrsm_kernel_left_lower_n_even_def, &dtrsm_kernel_left_lower_n_odd_def},
         {&dtrsm_kernel_left_lower_t_even_def, &dtrsm_kernel_left_lower_t_odd_def}},
        {{&dtrsm_kernel_left_upper_n_even_def, &dtrsm_kernel_left_upper_n_odd_def},
         {&dtrsm_kernel_left_upper_t_even_def, &dtrsm_kernel_left_upper_t_odd_def}}};
    return k[upper][trans][odd];
  }
  static void zero(int64_t m, int64_t n, double* b, int64_t ldb) {
    trsm_case::zero_block(m, n, b, ldb);
  }
  static void scale(int64_t m, int64_t n, double alpha, double* b, int64_t ldb) {
    for (int64_t j = 0; j < n; ++j) trsm_case::scale<true>(m, alpha, b + j * ldb);
  }
};
}  // namespace

void dtrsm_def(QVN_DTRXM_ARGS) { trsm_sweep::variant<twin>(QVN_DTRXM_FWD); }
void dtrsm_blocked_def(QVN_DTRXM_ARGS) { trsm_sweep::blocked<twin>(QVN_DTRXM_FWD); }
void dtrsm_diag_driver_def(QVN_DTRXM_ARGS) { trsm_sweep::diag_driver<twin>(QVN_DTRXM_FWD); }

QVN_TARGET_NS_END
