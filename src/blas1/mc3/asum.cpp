// Absolute sums of the mc3 target (sasum_mc3 also serves avx).
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

float sasum_mc3(const int64_t* n, const float* x, const int64_t* incx) {
  using namespace l1k;
  const int64_t nn = *n;
  if (nn <= 0) return 0.0f;
  if (*incx == 1) return sweep4x4<32>(nn, abs_term<f32x4>{x});
  return asum_seq(nn, x, *incx);
}

// Strided: blocks of 8 visits in two 4-lane sums, then the rest one by one.
float scasum_mc3(const int64_t* n, const float* x, const int64_t* incx) {
  using namespace l1k;
  return scasum_member(n, x, incx, sasum_mc3, [](int64_t nn, const float* p, int64_t inc) {
    return mag_strided<f32x4, hs_halves, false>(nn, blas_start(nn, inc), complex_mag<f32x4>{p, inc});
  });
}

QVN_TARGET_NS_END
