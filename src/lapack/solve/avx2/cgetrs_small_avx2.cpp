// The avx2 target's small-matrix CGETRS kernel: fused products, the transposed rows as a chain
// with its own conjugated short rows.
#include "lapack/solve/cgetrs_small_kernel.h"

QVN_CGETRS_SMALL_MEMBER(cgetrs_small_avx2, true, avx2)
