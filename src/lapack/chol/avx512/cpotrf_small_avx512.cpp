// The avx512 target's small-matrix complex Cholesky kernel: fused terms
// (chains in the short form and the lower loop, grouped products in the upper
// loop and the pivot values of the loops), divide and square-root
// instructions.
#include "lapack/chol/cpotrf_small_kernel.h"

QVN_CPOTRF_SMALL_VARIANT(cpotrf_small_avx512, cchol_small::fused(false))
