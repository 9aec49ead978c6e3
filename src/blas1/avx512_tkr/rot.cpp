// Modified-rotation kernels of the avx512_tkr target and the plane rotations,
// which run through them in full-matrix form.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_ROTM_AS(float, srotm_avx512_tkr, rotm_member<simd::f32x16>)
QVN_L1B_ROTM_AS(double, drotm_avx512_tkr, rotm_member<simd::f64x8>)
QVN_L1B_ROT(float, srot_avx512_tkr) { rot_via_rotm(n, x, incx, y, incy, c, s, srotm_avx512_tkr); }
QVN_L1B_ROT(double, drot_avx512_tkr) { rot_via_rotm(n, x, incx, y, incy, c, s, drotm_avx512_tkr); }
QVN_TARGET_NS_END
