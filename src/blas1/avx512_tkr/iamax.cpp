// Index searches of the many-core target.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_IAMAX_AS(float, isamax_avx512_tkr, iamax_member<iamax_kind::s, iamax_tgt::tkr, simd::f32x16, simd::f32x8>)
QVN_L1B_IAMAX_AS(float, icamax_avx512_tkr, iamax_member<iamax_kind::c, iamax_tgt::tkr, simd::f32x16, simd::f32x8>)
QVN_L1B_IAMAX_AS(double, idamax_avx512_tkr, iamax_member<iamax_kind::d, iamax_tgt::tkr, simd::f64x8, simd::f64x8>)
QVN_TARGET_NS_END
