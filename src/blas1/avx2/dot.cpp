// Dot products of the avx2 target: fused multiply-add.
#include "blas1/kern/cdot.h"
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

// Unit stride: blocks of 64 whose two halves meet before they join the four
// partial sums; the lanes finish as ((0+1) + (4+5)) + ((2+3) + (6+7)).
// Other increments: four running sums, half of each block fused.
float sdot_avx2(const int64_t* n, const float* x, const int64_t* incx, const float* y,
                const int64_t* incy) {
  using namespace l1k;
  const int64_t nn = *n;
  if (nn <= 0) return 0.0f;
  if (*incx == 1 && *incy == 1)
    return sweep64<f32x8, hs_pairs_then_halves>(nn, dot_term<f32x8, true>{x, y});
  return dot_strided4<true>(nn, x, *incx, y, *incy);
}

void cdotc_avx2(float* r, const int64_t* n, const float* x, const int64_t* incx, const float* y,
                const int64_t* incy) {
  using namespace l1k;
  cdot_avx<true, true, f32x8>(r, n, x, incx, y, incy);
}
void cdotu_avx2(float* r, const int64_t* n, const float* x, const int64_t* incx, const float* y,
                const int64_t* incy) {
  using namespace l1k;
  cdot_avx<false, true, f32x8>(r, n, x, incx, y, incy);
}

QVN_TARGET_NS_END
