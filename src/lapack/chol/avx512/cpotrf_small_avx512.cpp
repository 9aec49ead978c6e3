// The avx512 target's small-matrix complex Cholesky kernel: fused terms (chains
// in the short form and the lower loop, grouped products in the upper loop
// and the pivot values of the loops), divide and square-root instructions.
#include "lapack/chol/cpotrf_small_kernel.h"

// short t, short d, upper t, lower t, loop d, short scale, loop scale, carry imag, tkr
QVN_CPOTRF_SMALL_VARIANT(cpotrf_small_avx512, (cchol_small::policy{cchol_small::sum_kind::fused_chain, cchol_small::sum_kind::fused_chain, cchol_small::sum_kind::fused_grouped, cchol_small::sum_kind::fused_chain, cchol_small::sum_kind::fused_grouped, cchol_small::scale_kind::fused_short, cchol_small::scale_kind::fused_loop, false, false}))
