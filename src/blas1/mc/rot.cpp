// Own-code plane rotations and the complex rotation of the SSSE3 target.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_ROT_AS(float, srot_mc, rot_member<simd::f32x4>)
QVN_L1B_ROT_AS(double, drot_mc, rot_member<simd::f64x2>)
QVN_L1B_ROT(float, crot_mc) { crot_member<simd::f32x4>(n, x, incx, y, incy, c, s); }
QVN_TARGET_NS_END
