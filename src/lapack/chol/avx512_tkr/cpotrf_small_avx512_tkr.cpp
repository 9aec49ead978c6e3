// The avx512_tkr target's small-matrix complex Cholesky kernel: fused terms
// (chains in the short form and the lower loop, grouped products in the upper
// loop and the pivot values of the loops), square roots and reciprocals from
// the 28-bit seeds with one fused correction each.
#include "lapack/chol/cpotrf_small_kernel.h"

QVN_CPOTRF_SMALL_VARIANT(cpotrf_small_avx512_tkr, cchol_small::fused(true))
