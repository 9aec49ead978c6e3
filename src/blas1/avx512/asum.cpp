// Strided lanes finish by halving, l_i + l_(i+8), then l_i + l_(i+4), ...
#define QVN_L1_SASUM_STRIDED_ORDER hs_halves
#define QVN_L1_SCASUM_ORDER hs_halves
#include "blas1/kern/wide512_asum.inc"
