// The mc target's CTRMM pieces that only its own road calls: the left-side
// leaf kernels under the recursive multiplies. The rest of the road (the
// variant, the recursive multiplies, the right-side kernels, panel drivers
// and unblocked multiply) is declared in blas3/c/ctrmm.h.
//
// Leaf kernels: B := op(A)*B in place for the m x m triangle A (the
// recursive multiplies pass m <= 8, any m works) and the m x n block B, no
// alpha; "U" or "u" means a unit diagonal, any other letter non-unit.
// Nothing is read or written when n <= 0 or m <= 0.
#pragma once

#include "blas3/c/ctrmm.h"

namespace qvn {
namespace mc {
ctrmm_mc_left_sig ctrmm_case_left_upper_n_mc;
ctrmm_mc_left_sig ctrmm_case_left_lower_n_mc;
ctrmm_mc_left_sig ctrmm_case_left_upper_t_mc;
ctrmm_mc_left_sig ctrmm_case_left_lower_t_mc;
ctrmm_mc_left_sig ctrmm_case_left_upper_c_mc;
ctrmm_mc_left_sig ctrmm_case_left_lower_c_mc;
}  // namespace mc
}  // namespace qvn
