// The avx target's small-matrix complex Cholesky kernel: baseline arithmetic
// (the def operations in AVX instructions), no fused operation; the loops
// carry the diagonal's imaginary sum.
#include "lapack/chol/cpotrf_small_kernel.h"

QVN_CPOTRF_SMALL_VARIANT(cpotrf_small_avx, cchol_small::baseline())
