// Double-precision DTRMM of the def target and the reproducible mode: the
// variants, their two driver levels and the case kernels at the bottom.
//
// B := alpha*op(A)*B (side L, A of order m) or alpha*B*op(A) (side R, A of
// order n), in place in the m by n matrix B; A upper or lower triangular,
// unit or non-unit diagonal; op(A) = A or its transpose. Column-major.
//
// The levels, top down:
//   dtrmm_def / dtrmm_cbwr                 large panels, GEMM for the rest
//   dtrmm_blocked_def / _cbwr              blocks of order 64 to 128
//   dtrmm_diag_driver_def / _cbwr          kernel-sized blocks
//   dtrmm_kernel_left_*  (sixteen)         side L, one diagonal block
//   dtrmm_kernel_right_def / _cbwr         side R, one diagonal block
// Every off-diagonal product at every level goes to dgemm_def (dgemm_cbwr)
// with the caller's alpha and beta 1. The _cbwr members never look at an
// address, so their results depend on the values and sizes alone; the _def
// members may step to a 16-byte boundary of B first, which changes the last
// bits of the transposed side-L kernels' sums.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"

namespace qvn {

// Side-L case kernel: (diag, m, n, alpha, a, lda, b, ldb) by address, then
// the hidden length of diag (not read). Unit diagonal when diag is "U".
using dtrmm_left_kernel_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                                   const double* alpha, const double* a, const int64_t* lda,
                                   double* b, const int64_t* ldb, int64_t diag_len);

#define QVN_DTRMM_LEFT_KERNEL_ARGS                                                      \
  const char *diag, const int64_t *m, const int64_t *n, const double *alpha,            \
      const double *a, const int64_t *lda, double *b, const int64_t *ldb, int64_t diag_len
#define QVN_DTRMM_LEFT_KERNEL_FWD diag, m, n, alpha, a, lda, b, ldb, diag_len

// The side-L kernels hold the two rows of A they work on in stack buffers of
// this many entries; a block of higher order reads A in place instead.
constexpr int64_t dtrmm_left_row_buffer = 128;

// The even member of a case (m and n even) is the odd member's routine
// under a second name: the even block is the odd one without its leftover
// row and column.
#define QVN_DTRMM_MEMBERS(T)                                                              \
  dtrxm_sig dtrmm_##T;                                                                    \
  dtrxm_sig dtrmm_blocked_##T;                                                            \
  dtrxm_sig dtrmm_diag_driver_##T;                                                        \
  dtrxm_sig dtrmm_kernel_right_##T;                                                       \
  dtrmm_left_kernel_sig dtrmm_kernel_left_upper_n_odd_##T;                                \
  dtrmm_left_kernel_sig dtrmm_kernel_left_lower_n_odd_##T;                                \
  dtrmm_left_kernel_sig dtrmm_kernel_left_upper_t_odd_##T;                                \
  dtrmm_left_kernel_sig dtrmm_kernel_left_lower_t_odd_##T;                                \
  inline constexpr auto& dtrmm_kernel_left_upper_n_even_##T = dtrmm_kernel_left_upper_n_odd_##T; \
  inline constexpr auto& dtrmm_kernel_left_lower_n_even_##T = dtrmm_kernel_left_lower_n_odd_##T; \
  inline constexpr auto& dtrmm_kernel_left_upper_t_even_##T = dtrmm_kernel_left_upper_t_odd_##T; \
  inline constexpr auto& dtrmm_kernel_left_lower_t_even_##T = dtrmm_kernel_left_lower_t_odd_##T;

namespace def {
QVN_DTRMM_MEMBERS(def)  // reproducibility mode OFF
}  // namespace def

namespace cbwr {
QVN_DTRMM_MEMBERS(cbwr)  // reproducible mode, def and mc processors
}  // namespace cbwr

#undef QVN_DTRMM_MEMBERS

}  // namespace qvn
