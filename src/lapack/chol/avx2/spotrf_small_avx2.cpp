// The avx2 target's small-matrix real Cholesky kernel: fused steps in the short form, the column updates
// and the vector blocks of the sums; order 5 has its own last entry and
// diagonal.
#include "lapack/chol/spotrf_small_kernel.h"

// fused, divide_last, special5, tkr, {upper t(j)}, {upper d}, {lower d}
QVN_SPOTRF_SMALL_VARIANT(spotrf_small_avx2, (chol_small::policy{true, true, true, false, {chol_small::sum_kind::v8, true, false, false}, {chol_small::sum_kind::v8, false, false, false}, {chol_small::sum_kind::v4, true, false, false}}))
