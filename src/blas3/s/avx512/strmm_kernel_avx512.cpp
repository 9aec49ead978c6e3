// Packed STRMM kernels of the single-precision avx512 kernel set: the four
// sides and triangles over the 48 x 8 register block of its micro-kernels,
// every element one chain of fused multiply-adds from +0.
#include "blas3/framework/kset/dtrmm_ukr.h"
#include "blas3/s/avx512/sl3_ks_policy_avx512.h"
#include "blas3/s/sl3x_members.h"

QVN_TARGET_NS_BEGIN
QVN_DTRMM_UKR_MEMBER(strmm_kernel_left_upper_avx512, sukr_avx512, true, true)
QVN_DTRMM_UKR_MEMBER(strmm_kernel_left_lower_avx512, sukr_avx512, true, false)
QVN_DTRMM_UKR_MEMBER(strmm_kernel_right_upper_avx512, sukr_avx512, false, true)
QVN_DTRMM_UKR_MEMBER(strmm_kernel_right_lower_avx512, sukr_avx512, false, false)
QVN_TARGET_NS_END
