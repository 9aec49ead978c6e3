// Index searches of the baseline targets (one body for def, mc, mc3, avx and
// the reproducible mode): 4-lane single stages, 2-lane double stages.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_IAMAX_AS(float, isamax_def, iamax_member<iamax_kind::s, iamax_tgt::def, simd::f32x4, simd::f32x4>)
QVN_L1B_IAMAX_AS(float, icamax_def, iamax_member<iamax_kind::c, iamax_tgt::def, simd::f32x4, simd::f32x4>)
QVN_L1B_IAMAX_AS(double, idamax_def, iamax_member<iamax_kind::d, iamax_tgt::def, simd::f64x2, simd::f64x2>)
QVN_TARGET_NS_END
