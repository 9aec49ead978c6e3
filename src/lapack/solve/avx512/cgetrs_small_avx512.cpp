// The avx512 target's small-matrix CGETRS kernel: fused products, the transposed rows in eight
// lanes.
#include "lapack/solve/cgetrs_small_kernel.h"

QVN_CGETRS_SMALL_MEMBER(cgetrs_small_avx512, true, avx512)
