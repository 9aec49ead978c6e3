// Single-precision copies of the mc3 target, bound also to the avx names.
#include "blas1/kern/stream.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

void scopy_mc3(const int64_t* n, const float* x, const int64_t* incx, float* y,
               const int64_t* incy) {
  l1k::copy_member<simd::f32x4>(n, x, incx, y, incy, INT64_MAX);
}
void ccopy_mc3(const int64_t* n, const float* x, const int64_t* incx, float* y,
               const int64_t* incy) {
  l1k::complex_copy_member<l1k::c8>(n, x, incx, y, incy, scopy_mc3);
}

QVN_TARGET_NS_END
