// SNRM2 and SCNRM2 of the AVX2 target: the AVX pattern with fused squares
// (exact in double, so the same bits).
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_NRM2_AS(float, float, snrm2_avx2, snrm2_wide_body<simd::f64x4>)
QVN_L1B_NRM2_AS(float, float, scnrm2_avx2, scnrm2_wide_body<simd::f64x4>)
QVN_TARGET_NS_END
