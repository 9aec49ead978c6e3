// AXPY members of the AVX target (no fused multiply-add): DAXPY with incy = 0
// sums through the four-accumulator tree, complex products are completed
// before they reach y.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_AXPY_AS(double, daxpy_avx, axpy_member<simd::f64x4, axpy_form::separate, true, axpy_y0::tree4>)
QVN_L1B_AXPY_AS(float, caxpy_avx, caxpy_uniform<simd::f32x8, cpart::P, true>)
QVN_L1B_AXPY_AS(double, zaxpy_avx, caxpy_uniform<simd::f64x4, cpart::P, true>)
QVN_TARGET_NS_END
