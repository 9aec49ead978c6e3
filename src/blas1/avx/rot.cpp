// Own-code plane rotations of the AVX target.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_ROT_AS(float, srot_avx, rot_member<simd::f32x8>)
QVN_L1B_ROT_AS(double, drot_avx, rot_member<simd::f64x4>)
QVN_TARGET_NS_END
