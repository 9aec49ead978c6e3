// The mc3 target's small-matrix real Cholesky kernel: separate multiply and subtract; upper sums and lower
// diagonals in two four-lane accumulators.
#include "lapack/chol/spotrf_small_kernel.h"

// fused, divide_last, special5, tkr, {upper t(j)}, {upper d}, {lower d}
QVN_SPOTRF_SMALL_VARIANT(spotrf_small_mc3, (chol_small::policy{false, true, false, false, {chol_small::sum_kind::v4, false, false, false}, {chol_small::sum_kind::v4, false, false, false}, {chol_small::sum_kind::v4, false, false, false}}))
