// Own-code plane rotations: separate products, no fused multiply-add.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_ROT_AS(float, srot_def, rot_member<simd::f32x4>)
QVN_L1B_ROT_AS(double, drot_def, rot_member<simd::f64x2>)
QVN_TARGET_NS_END
