// Packed DTRMM kernels of the avx2 kernel set: the four sides and triangles
// over the register block of its micro-kernels.
#include "blas3/d/avx2/dl3_ks_policy_avx2.h"
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dtrmm_ukr.h"

QVN_TARGET_NS_BEGIN
QVN_DTRMM_UKR_MEMBER(dtrmm_kernel_left_upper_avx2, ukr_avx2, true, true)
QVN_DTRMM_UKR_MEMBER(dtrmm_kernel_left_lower_avx2, ukr_avx2, true, false)
QVN_DTRMM_UKR_MEMBER(dtrmm_kernel_right_upper_avx2, ukr_avx2, false, true)
QVN_DTRMM_UKR_MEMBER(dtrmm_kernel_right_lower_avx2, ukr_avx2, false, false)
QVN_TARGET_NS_END
