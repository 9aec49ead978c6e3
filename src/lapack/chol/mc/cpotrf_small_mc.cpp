// The mc target's small-matrix complex Cholesky kernel: baseline arithmetic
// (the def operations), no fused operation; the loops carry the diagonal's imaginary sum.
#include "lapack/chol/cpotrf_small_kernel.h"

// short t, short d, upper t, lower t, loop d, short scale, loop scale, carry imag, tkr
QVN_CPOTRF_SMALL_VARIANT(cpotrf_small_mc, (cchol_small::policy{cchol_small::sum_kind::chain, cchol_small::sum_kind::chain, cchol_small::sum_kind::grouped, cchol_small::sum_kind::grouped, cchol_small::sum_kind::grouped, cchol_small::scale_kind::plain, cchol_small::scale_kind::plain, true, false}))
