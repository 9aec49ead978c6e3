// The def target's small-matrix SGETRS kernel: products and differences rounded
// separately, IEEE divisions.
#include "lapack/chol/sgetrs_small_kernel.h"

// fused updates, regrouped rows, order-8 transpose sums, division
QVN_SGETRS_SMALL_VARIANT(sgetrs_small_def, (getrs_small::policy{false, getrs_small::rows::plain, getrs_small::sum8::plain, false}))
