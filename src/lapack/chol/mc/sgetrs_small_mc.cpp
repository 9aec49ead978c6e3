// The mc target's small-matrix SGETRS kernel: the def arithmetic.
#include "lapack/chol/sgetrs_small_kernel.h"

// fused updates, regrouped rows, order-8 transpose sums, division
QVN_SGETRS_SMALL_VARIANT(sgetrs_small_mc, (getrs_small::policy{false, getrs_small::rows::plain, getrs_small::sum8::plain, false}))
