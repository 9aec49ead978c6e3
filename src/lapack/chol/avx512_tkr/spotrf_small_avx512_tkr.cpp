// The avx512_tkr target's small-matrix real Cholesky kernel: fused throughout, sixteen-lane sums with the
// many-core tree, and square roots and reciprocals built from the 28-bit
// seeds with one fused correction each.
#include "lapack/chol/spotrf_small_kernel.h"

// fused, divide_last, special5, tkr, {upper t(j)}, {upper d}, {lower d}
QVN_SPOTRF_SMALL_VARIANT(spotrf_small_avx512_tkr, (chol_small::policy{true, false, true, true, {chol_small::sum_kind::t16, true, true, true}, {chol_small::sum_kind::t16, true, true, false}, {chol_small::sum_kind::t16, true, true, false}}))
