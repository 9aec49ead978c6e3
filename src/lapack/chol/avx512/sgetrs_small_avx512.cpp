// The avx512 target's small-matrix SGETRS kernel: fused updates, four regrouped rows,
// the order-8 transpose rows summed in sixteen lanes.
#include "lapack/chol/sgetrs_small_kernel.h"

// fused updates, regrouped rows, order-8 transpose sums, division
QVN_SGETRS_SMALL_VARIANT(sgetrs_small_avx512, (getrs_small::policy{true, getrs_small::rows::avx512, getrs_small::sum8::lanes16, false}))
