// SNRM2 and SCNRM2 on eight-double accumulators, shared by both AVX-512
// targets (built with AVX-512F only).
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_NRM2_AS(float, float, snrm2_avx512_tkr, snrm2_wide_body<simd::f64x8>)
QVN_L1B_NRM2_AS(float, float, scnrm2_avx512_tkr, scnrm2_wide_body<simd::f64x8>)
QVN_TARGET_NS_END
