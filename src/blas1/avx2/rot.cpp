// Modified-rotation kernels of the avx2 target and the plane rotations,
// which run through them in full-matrix form.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_ROTM_AS(float, srotm_avx2, rotm_member<simd::f32x8>)
QVN_L1B_ROTM_AS(double, drotm_avx2, rotm_member<simd::f64x4>)
QVN_L1B_ROT(float, srot_avx2) { rot_via_rotm(n, x, incx, y, incy, c, s, srotm_avx2); }
QVN_L1B_ROT(double, drot_avx2) { rot_via_rotm(n, x, incx, y, incy, c, s, drotm_avx2); }
QVN_TARGET_NS_END
