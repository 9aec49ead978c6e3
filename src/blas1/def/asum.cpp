// Absolute sums of the def target. The contiguous path (increment 1 or -1,
// read forward) peels to a 16-byte boundary, so it depends on the address.
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

float sasum_def(const int64_t* n, const float* x, const int64_t* incx) {
  return l1k::sasum_sse2<simd::hs_halves, true>(n, x, incx);
}
float scasum_def(const int64_t* n, const float* x, const int64_t* incx) {
  return l1k::scasum_pairs(n, x, incx, sasum_def);
}

QVN_TARGET_NS_END
