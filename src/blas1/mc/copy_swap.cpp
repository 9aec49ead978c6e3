// Double-precision copies and swaps of the mc target, bound also to the mc3
// and avx names (see level1.h).
#include "blas1/kern/stream.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

void dcopy_mc(const int64_t* n, const double* x, const int64_t* incx, double* y,
              const int64_t* incy) {
  l1k::copy_member<simd::f64x2>(n, x, incx, y, incy, INT64_MAX);
}
void zcopy_mc(const int64_t* n, const double* x, const int64_t* incx, double* y,
              const int64_t* incy) {
  l1k::complex_copy_member<l1k::c16>(n, x, incx, y, incy, dcopy_mc);
}
void dswap_mc(const int64_t* n, double* x, const int64_t* incx, double* y, const int64_t* incy) {
  l1k::swap_member<simd::f64x2>(n, x, incx, y, incy);
}

QVN_TARGET_NS_END
