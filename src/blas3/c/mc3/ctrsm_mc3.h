// Single-complex triangular solve (CTRSM) of the mc3 target: declarations,
// so that the dispatcher and the tests can name the members; the
// definitions are compiled for mc3.
//
// From the top:
//   ctrsm_mc3                      the variant: zero or scale B by alpha once,
//                                  build the kernel object and the block
//                                  levels, recurse with alpha 1 + 0i
//   ctrsm_recursive_{left,right}_mc3   the shared recursive solvers over the
//                                  mc3 blocked CGEMM
//   ctrsm_leaf_{left,right}_mc3    one diagonal block (order at most 8): a
//                                  case kernel, or the plain solver when the
//                                  non-unit diagonal holds a subnormal part
//   ctrsm_case_<side>_<uplo>_<op>_mc3  the twelve case kernels
//   ctrsm_unblocked_mc3            plain loops, every division in double
//
// Complex data are float pairs, real part first; extents and leading
// dimensions count complex elements. No member uses a fused multiply-add.
#pragma once

#include <cstdint>

#include "blas3/c/ctrsm.h"

namespace qvn {
namespace mc3 {

// The variant ctrsm_mc3 (the fifteen-argument form of the dispatcher; the
// four string lengths are not read) is declared in blas3/c/ctrsm.h.

// The recursive solvers and the leaf drivers, in the recursion's form: the
// leaf drivers read the first eleven arguments only.
ctrsm_rec_sig ctrsm_recursive_left_mc3;
ctrsm_rec_sig ctrsm_recursive_right_mc3;
ctrsm_rec_sig ctrsm_leaf_left_mc3;
ctrsm_rec_sig ctrsm_leaf_right_mc3;

// Plain loops for every side, triangle, op and diagonal; any alpha. Letters
// through LSAME: the diagonal is non-unit only for "N".
ctrsm11_sig ctrsm_unblocked_mc3;

// The case kernels: (diag, m, n, alpha, A, lda, B, ldb), all by address.
// "U" or "u" is a unit diagonal, any other letter non-unit. A non-unit
// diagonal is divided in double precision up to order 8; the right-side
// kernels of the upper triangle and of the lower triangle with op T sweep
// larger orders column by column with single-precision reciprocals. The
// right-side kernels apply alpha; the left-side kernels never read it.
using ctrsm_case_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                            const float* alpha, const float* a, const int64_t* lda, float* b,
                            const int64_t* ldb);
ctrsm_case_sig ctrsm_case_right_upper_n_mc3;
ctrsm_case_sig ctrsm_case_right_upper_t_mc3;
ctrsm_case_sig ctrsm_case_right_upper_c_mc3;
ctrsm_case_sig ctrsm_case_right_lower_n_mc3;
ctrsm_case_sig ctrsm_case_right_lower_t_mc3;
ctrsm_case_sig ctrsm_case_right_lower_c_mc3;
ctrsm_case_sig ctrsm_case_left_upper_n_mc3;
ctrsm_case_sig ctrsm_case_left_upper_t_mc3;
ctrsm_case_sig ctrsm_case_left_upper_c_mc3;
ctrsm_case_sig ctrsm_case_left_lower_n_mc3;
ctrsm_case_sig ctrsm_case_left_lower_t_mc3;
ctrsm_case_sig ctrsm_case_left_lower_c_mc3;

}  // namespace mc3
}  // namespace qvn
