// The mc3 target's small-matrix complex Cholesky kernel: baseline arithmetic
// (the def operations), no fused operation; the loops carry the diagonal's
// imaginary sum.
#include "lapack/chol/cpotrf_small_kernel.h"

QVN_CPOTRF_SMALL_VARIANT(cpotrf_small_mc3, cchol_small::baseline())
