// Absolute sums of the mc target: the def sweep, finished by neighbouring
// lanes, (l0 + l1) + (l2 + l3).
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

float sasum_mc(const int64_t* n, const float* x, const int64_t* incx) {
  return l1k::sasum_sse2<simd::hs_pairs, true>(n, x, incx);
}
float scasum_mc(const int64_t* n, const float* x, const int64_t* incx) {
  return l1k::scasum_pairs(n, x, incx, sasum_mc);
}

QVN_TARGET_NS_END
