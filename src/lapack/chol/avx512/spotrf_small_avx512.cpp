// The avx512 target's small-matrix real Cholesky kernel: fused throughout; upper sums in sixteen lanes with
// the initial value added last, lower diagonals in fused even and odd chains.
#include "lapack/chol/spotrf_small_kernel.h"

// fused, divide_last, special5, tkr, {upper t(j)}, {upper d}, {lower d}
QVN_SPOTRF_SMALL_VARIANT(spotrf_small_avx512, (chol_small::policy{true, true, true, false, {chol_small::sum_kind::z16, true, true, false}, {chol_small::sum_kind::z16, true, true, false}, {chol_small::sum_kind::eo, true, true, false}}))
