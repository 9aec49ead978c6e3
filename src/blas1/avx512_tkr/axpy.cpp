// AXPY members of the avx512_tkr target: fused on every path; DAXPY has no
// early return for a zero alpha.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_AXPY_AS(float, saxpy_avx512_tkr, axpy_member<simd::f32x16, axpy_form::fused, true, axpy_y0::walk>)
QVN_L1B_AXPY_AS(float, caxpy_avx512_tkr, caxpy_uniform<simd::f32x16, cpart::F, true>)
QVN_L1B_AXPY_AS(double, zaxpy_avx512_tkr, caxpy_uniform<simd::f64x8, cpart::F, true>)
QVN_L1B_AXPY_AS(double, daxpy_avx512_tkr, axpy_member<simd::f64x8, axpy_form::fused, false, axpy_y0::walk>)
// Serves the non-unit calls of daxpy_avx512_tkr and, compiled without the
// DQ/BW/VL extensions, the avx512 target's DAXPY too.
QVN_L1B_AXPY_AS(double, daxpy_strided_avx512_tkr, axpy_member<simd::f64x8, axpy_form::fused, false, axpy_y0::walk>)
QVN_TARGET_NS_END
