// Complex dot products of the avx target: separate multiply and add.
#include "blas1/kern/cdot.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

void cdotc_avx(float* r, const int64_t* n, const float* x, const int64_t* incx, const float* y,
               const int64_t* incy) {
  l1k::cdot_avx<true, false, simd::f32x8>(r, n, x, incx, y, incy);
}
void cdotu_avx(float* r, const int64_t* n, const float* x, const int64_t* incx, const float* y,
               const int64_t* incy) {
  l1k::cdot_avx<false, false, simd::f32x8>(r, n, x, incx, y, incy);
}

QVN_TARGET_NS_END
