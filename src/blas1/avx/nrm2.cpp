// Norm bodies of the AVX target: the extended-precision DNRM2 (shared by
// every AVX-class target) and the four-accumulator SNRM2 and SCNRM2.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_NRM2(double, double, dnrm2_avx) { return dnrm2_extended(*n, x, *n > 0 ? *incx : 1); }
QVN_L1B_NRM2_AS(float, float, snrm2_avx, snrm2_wide_body<simd::f64x4>)
QVN_L1B_NRM2_AS(float, float, scnrm2_avx, scnrm2_wide_body<simd::f64x4>)
QVN_TARGET_NS_END
