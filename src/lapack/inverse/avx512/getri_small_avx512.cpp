// The small-matrix inverse members of the avx512 target: fused multiply-adds
// where the family's rounding rule fuses (real updates; the f.re partial
// products and the reciprocal denominators of complex values).
#include "lapack/inverse/getri_small_kernel.h"

QVN_GETRI_SMALL_MEMBERS(avx512, true, true)
