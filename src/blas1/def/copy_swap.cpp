// Copies and swaps of the def target, bound also to the mc, mc3, avx and
// reproducible names that share them (see level1.h).
#include "blas1/kern/stream.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

using simd::f32x4;
using simd::f64x2;

// Never a block move for floats; doubles take it from 13 elements on.
constexpr int64_t kNoStringMove = INT64_MAX;

void scopy_def(const int64_t* n, const float* x, const int64_t* incx, float* y,
               const int64_t* incy) {
  l1k::copy_member<f32x4>(n, x, incx, y, incy, kNoStringMove);
}
void dcopy_def(const int64_t* n, const double* x, const int64_t* incx, double* y,
               const int64_t* incy) {
  l1k::copy_member<f64x2>(n, x, incx, y, incy, 12 * sizeof(double));
}
void ccopy_def(const int64_t* n, const float* x, const int64_t* incx, float* y,
               const int64_t* incy) {
  l1k::complex_copy_member<l1k::c8>(n, x, incx, y, incy, scopy_def);
}
void zcopy_def(const int64_t* n, const double* x, const int64_t* incx, double* y,
               const int64_t* incy) {
  l1k::complex_copy_member<l1k::c16>(n, x, incx, y, incy, dcopy_def);
}
void sswap_def(const int64_t* n, float* x, const int64_t* incx, float* y, const int64_t* incy) {
  l1k::swap_member<f32x4>(n, x, incx, y, incy);
}
void dswap_def(const int64_t* n, double* x, const int64_t* incx, double* y,
               const int64_t* incy) {
  l1k::swap_member<f64x2>(n, x, incx, y, incy);
}
// Moves complex elements as pairs of floats: the same exchange.
void cswap_def(const int64_t* n, float* x, const int64_t* incx, float* y, const int64_t* incy) {
  l1k::complex_swap_member(n, x, incx, y, incy, sswap_def);
}

QVN_TARGET_NS_END
