// Strided lanes finish by halving to eight lanes, then: SASUM neighbouring
// pairs, SCASUM ((m0 + m6) + (m2 + m4)) + ((m1 + m7) + (m3 + m5)).
#define QVN_L1_SASUM_STRIDED_ORDER hs_halves_to<8, hs_pairs>
#define QVN_L1_SCASUM_ORDER hs_halves_to<8, hs_mirror8>
#include "blas1/kern/wide512_asum.inc"
