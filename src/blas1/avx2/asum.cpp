// Absolute sums of the avx2 target.
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

// Unit stride: blocks of 64 whose groups g and g+4 are added before they
// join the four partial sums; masked tail; lanes finished as
// ((0+1) + (4+5)) + ((2+3) + (6+7)). Strided: blocks of 8 in two 4-lane sums,
// folded as (l0 + l2) + (l1 + l3), then the rest one by one.
float sasum_avx2(const int64_t* n, const float* x, const int64_t* incx) {
  using namespace l1k;
  const int64_t nn = *n;
  if (nn <= 0) return 0.0f;
  const int64_t inc = *incx;
  if (inc == 1) return sweep64<f32x8, hs_pairs_then_halves>(nn, abs_term<f32x8>{x});
  return mag_strided<f32x4, hs_halves, false>(nn, blas_start(nn, inc), real_mag<f32x4>{x, inc});
}

// Strided in the order of scasum_mc3.
float scasum_avx2(const int64_t* n, const float* x, const int64_t* incx) {
  using namespace l1k;
  return scasum_member(n, x, incx, sasum_avx2, [](int64_t nn, const float* p, int64_t inc) {
    return mag_strided<f32x4, hs_halves, false>(nn, blas_start(nn, inc), complex_mag<f32x4>{p, inc});
  });
}

QVN_TARGET_NS_END
