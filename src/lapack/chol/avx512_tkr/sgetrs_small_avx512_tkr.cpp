// The avx512_tkr target's small-matrix SGETRS kernel: fused updates, four regrouped rows,
// sixteen-lane order-8 transpose sums with the many-core tree, and every
// division from the divisor's reciprocal seed with one fused correction.
#include "lapack/chol/sgetrs_small_kernel.h"

// fused updates, regrouped rows, order-8 transpose sums, division
QVN_SGETRS_SMALL_VARIANT(sgetrs_small_avx512_tkr, (getrs_small::policy{true, getrs_small::rows::tkr, getrs_small::sum8::lanes16_tkr, true}))
