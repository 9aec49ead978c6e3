// Double-precision DTRSM: the per-target members that other modules call.
//
// The unblocked solvers take the eleven DTRSM arguments by address (the
// dtrxm11_sig form) and solve op(A)*X = alpha*B or X*op(A) = alpha*B in B
// with plain column loops: no work memory, no calls. They are the fallback
// of every variant and serve the leftover strips of the leaf drivers. The
// letters are compared directly with both cases ("C" acts as "T"); m = 0 or
// n = 0 returns without reading anything, alpha = 0 stores +0.0 over B
// without reading A, a unit diagonal is never read.
//
// Members differ only in the grouping of the dot products of the two
// transposed left-side cases: avx sums blocks of 16 terms into 16 partial
// sums; mc3 and cbwr blocks of 8 into 8 (bitwise equal to each other,
// independent of addresses); mc and def the same after stepping B to a
// 16-byte boundary (bitwise equal to each other, results depend on that
// alignment).
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"

namespace qvn {

// The side-left case kernels of the def and reproducible diagonal-block
// drivers: (diag, m, n, alpha, a, lda, b, ldb, diag length), the length not
// read. They solve op(A)*X = alpha*B on an m by n block in 2 x 2 register
// blocks; the "even" forms are meant for even m and n (the driver's choice)
// and give the same results as the "odd" forms, which take any size.
using dtrsm_case_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                            const double* alpha, const double* a, const int64_t* lda, double* b,
                            const int64_t* ldb, int64_t diag_len);

// 1 when one of the n doubles x[0], x[incx], ... is subnormal (either sign),
// else 0; every entry is examined; n <= 0 reads nothing.
int32_t dvec_any_subnormal(const int64_t* n, const double* x, const int64_t* incx);

// The classic DTRSM of the def target and the reproducible mode, from the
// top: variant (alpha applied once, sweep of large blocks), blocked driver,
// diagonal-block driver, then the case kernels (side left) or the block
// solver (side right). Below the variant alpha is taken as 1 and not read
// (the block solver and the case kernels do apply theirs). Updates go to
// dgemm_def / dgemm_cbwr with alpha -1 and beta 1.
#define QVN_DTRSM_CLASSIC_MEMBERS(sfx)                        \
  dtrxm11_sig dtrsm_unblocked_##sfx;                          \
  dtrxm_sig dtrsm_##sfx;                                      \
  dtrxm_sig dtrsm_blocked_##sfx;                              \
  dtrxm_sig dtrsm_diag_driver_##sfx;                          \
  dtrxm_sig dtrsm_diag_solve_##sfx;                           \
  dtrsm_case_sig dtrsm_kernel_left_upper_n_even_##sfx;        \
  dtrsm_case_sig dtrsm_kernel_left_upper_n_odd_##sfx;         \
  dtrsm_case_sig dtrsm_kernel_left_lower_n_even_##sfx;        \
  dtrsm_case_sig dtrsm_kernel_left_lower_n_odd_##sfx;         \
  dtrsm_case_sig dtrsm_kernel_left_upper_t_even_##sfx;        \
  dtrsm_case_sig dtrsm_kernel_left_upper_t_odd_##sfx;         \
  dtrsm_case_sig dtrsm_kernel_left_lower_t_even_##sfx;        \
  dtrsm_case_sig dtrsm_kernel_left_lower_t_odd_##sfx;

namespace def { QVN_DTRSM_CLASSIC_MEMBERS(def) }
namespace cbwr { QVN_DTRSM_CLASSIC_MEMBERS(cbwr) }
namespace mc { dtrxm11_sig dtrsm_unblocked_mc; }
namespace mc3 { dtrxm11_sig dtrsm_unblocked_mc3; }
namespace avx { dtrxm11_sig dtrsm_unblocked_avx; }

}  // namespace qvn
