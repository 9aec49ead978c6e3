// The avx target's small-matrix real Cholesky kernel: separate multiply and subtract; sums in two
// eight-lane accumulators from sixteen terms on.
#include "lapack/chol/spotrf_small_kernel.h"

// fused, divide_last, special5, tkr, {upper t(j)}, {upper d}, {lower d}
QVN_SPOTRF_SMALL_VARIANT(spotrf_small_avx, (chol_small::policy{false, true, false, false, {chol_small::sum_kind::v8, false, false, false}, {chol_small::sum_kind::v8, false, false, false}, {chol_small::sum_kind::v8, false, false, false}}))
