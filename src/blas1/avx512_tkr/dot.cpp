// Complex sums finish by the mirrored tree (T2); the strided rest is loaded
// under lane masks into the running lanes.
#define QVN_L1_CDOT_TREE simd::hs_halves_to<8, simd::hs_mirror8>
#define QVN_L1_CDOT_MASKED true
#include "blas1/kern/wide512_dot.inc"
