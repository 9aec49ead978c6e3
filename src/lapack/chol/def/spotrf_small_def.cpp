// The def target's small-matrix real Cholesky kernel: separate multiply and subtract; rows summed in two
// four-lane accumulators, lower diagonals in even and odd chains; the last
// single entry of the short form is scaled by the reciprocal.
#include "lapack/chol/spotrf_small_kernel.h"

// fused, divide_last, special5, tkr, {upper t(j)}, {upper d}, {lower d}
QVN_SPOTRF_SMALL_VARIANT(spotrf_small_def, (chol_small::policy{false, false, false, false, {chol_small::sum_kind::v4, false, false, false}, {chol_small::sum_kind::v4, false, false, false}, {chol_small::sum_kind::eo, false, false, false}}))
