// The mc target's small-matrix real Cholesky kernel: the def arithmetic, except that the last single
// entry of the short form is divided by the square root.
#include "lapack/chol/spotrf_small_kernel.h"

// fused, divide_last, special5, tkr, {upper t(j)}, {upper d}, {lower d}
QVN_SPOTRF_SMALL_VARIANT(spotrf_small_mc, (chol_small::policy{false, true, false, false, {chol_small::sum_kind::v4, false, false, false}, {chol_small::sum_kind::v4, false, false, false}, {chol_small::sum_kind::eo, false, false, false}}))
