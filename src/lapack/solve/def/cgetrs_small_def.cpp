// The def target's small-matrix CGETRS kernel: products and sums rounded one by one, the
// transposed rows in two interleaved partial sums.
#include "lapack/solve/cgetrs_small_kernel.h"

QVN_CGETRS_SMALL_MEMBER(cgetrs_small_def, false, pairs)
