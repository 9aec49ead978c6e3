// The avx2 target's small-matrix SGETRS kernel: fused updates, seven rows of orders 5
// to 7 grouped as its code pairs them, the order-8 transpose path unfused.
#include "lapack/chol/sgetrs_small_kernel.h"

// fused updates, regrouped rows, order-8 transpose sums, division
QVN_SGETRS_SMALL_VARIANT(sgetrs_small_avx2, (getrs_small::policy{true, getrs_small::rows::avx2, getrs_small::sum8::plain, false}))
