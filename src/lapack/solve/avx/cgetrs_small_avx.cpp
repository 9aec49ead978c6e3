// The avx target's small-matrix CGETRS kernel: products rounded one by one, the transposed rows as
// a chain (four lanes for long rows).
#include "lapack/solve/cgetrs_small_kernel.h"

QVN_CGETRS_SMALL_MEMBER(cgetrs_small_avx, false, avx)
