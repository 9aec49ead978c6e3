// The avx512_tkr target's small-matrix CGETRS kernel: fused products, the transposed rows in eight
// lanes with the many-core order of long and six-term rows.
#include "lapack/solve/cgetrs_small_kernel.h"

QVN_CGETRS_SMALL_MEMBER(cgetrs_small_avx512_tkr, true, avx512_tkr)
