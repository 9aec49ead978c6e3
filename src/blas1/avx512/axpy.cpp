// AXPY members of the avx512 target: fused on every path; DAXPY has no
// early return for a zero alpha.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_AXPY_AS(float, saxpy_avx512, axpy_member<simd::f32x16, axpy_form::fused, true, axpy_y0::walk>)
QVN_L1B_AXPY_AS(float, caxpy_avx512, caxpy_uniform<simd::f32x16, cpart::F, true>)
QVN_L1B_AXPY_AS(double, zaxpy_avx512, caxpy_uniform<simd::f64x8, cpart::F, true>)
QVN_TARGET_NS_END
