// AXPY members of the AVX2 target: fused on every path; DAXPY has no
// early return for a zero alpha.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_AXPY_AS(float, saxpy_avx2, axpy_member<simd::f32x8, axpy_form::fused, true, axpy_y0::walk>)
QVN_L1B_AXPY_AS(double, daxpy_avx2, axpy_member<simd::f64x4, axpy_form::fused, false, axpy_y0::walk>)
QVN_L1B_AXPY_AS(float, caxpy_avx2, caxpy_uniform<simd::f32x8, cpart::F, true>)
QVN_L1B_AXPY_AS(double, zaxpy_avx2, caxpy_uniform<simd::f64x4, cpart::F, true>)
QVN_TARGET_NS_END
