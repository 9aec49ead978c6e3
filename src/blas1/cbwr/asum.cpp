// Reproducible absolute sums: the def arithmetic without the peel.
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

using namespace l1k;

float sasum_cbwr(const int64_t* n, const float* x, const int64_t* incx) {
  const int64_t nn = *n;
  if (nn <= 0) return 0.0f;
  if (*incx == 1 || *incx == -1) return sweep32_sse<hs_halves>(nn, abs_term<f32x4>{x}, nullptr);
  return asum_seq(nn, x, *incx);
}

float scasum_cbwr(const int64_t* n, const float* x, const int64_t* incx) {
  return scasum_pairs(n, x, incx, sasum_cbwr);
}

QVN_TARGET_NS_END
