// AXPY members of the SSSE3 target, and the two double-complex bodies that
// the mc selector chooses between (both need SSE3 only).
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_AXPY_AS(float, saxpy_mc, axpy_member<simd::f32x4, axpy_form::separate, true, axpy_y0::walk>)
QVN_L1B_AXPY_AS(double, daxpy_mc, axpy_member<simd::f64x2, axpy_form::separate, true, axpy_y0::walk>)
QVN_L1B_AXPY_AS(float, caxpy_kernel_mc, caxpy_uniform<simd::f32x4, cpart::K, false>)
QVN_L1B_AXPY_AS(double, zaxpy_kernel_mc, zaxpy_kernel_mc_body<simd::f64x2>)
QVN_L1B_AXPY_AS(double, zaxpy_kernel_mc_sse41, zaxpy_pairsum_member<simd::f64x2>)
QVN_TARGET_NS_END
