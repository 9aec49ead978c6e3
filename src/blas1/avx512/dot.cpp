// Complex sums finish by halving (tree T1); strided blocks are gathered and
// a rest of fewer than 16 elements is added one element at a time.
#define QVN_L1_CDOT_TREE simd::hs_halves
#define QVN_L1_CDOT_MASKED false
#include "blas1/kern/wide512_dot.inc"
