// Reproducible absolute sums: the def arithmetic without the peel.
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

float sasum_cbwr(const int64_t* n, const float* x, const int64_t* incx) {
  return l1k::sasum_sse2<simd::hs_halves, false>(n, x, incx);
}
float scasum_cbwr(const int64_t* n, const float* x, const int64_t* incx) {
  return l1k::scasum_pairs(n, x, incx, sasum_cbwr);
}

QVN_TARGET_NS_END
