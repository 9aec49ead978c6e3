// Index searches of the AVX-512 target.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_IAMAX_AS(float, isamax_avx512, iamax_member<iamax_kind::s, iamax_tgt::avx512, simd::f32x16, simd::f32x8>)
QVN_L1B_IAMAX_AS(float, icamax_avx512, iamax_member<iamax_kind::c, iamax_tgt::avx512, simd::f32x8, simd::f32x4>)
QVN_L1B_IAMAX_AS(double, idamax_avx512, iamax_member<iamax_kind::d, iamax_tgt::avx512, simd::f64x8, simd::f64x8>)
QVN_TARGET_NS_END
