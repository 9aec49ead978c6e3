// Packed DTRMM kernels of the avx512_tkr kernel set: the four sides and triangles
// over the register block of its micro-kernels.
#include "blas3/d/avx512_tkr/dl3_ks_policy_avx512_tkr.h"
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dtrmm_ukr.h"

QVN_TARGET_NS_BEGIN
QVN_DTRMM_UKR_MEMBER(dtrmm_kernel_left_upper_avx512_tkr, ukr_avx512_tkr, true, true)
QVN_DTRMM_UKR_MEMBER(dtrmm_kernel_left_lower_avx512_tkr, ukr_avx512_tkr, true, false)
QVN_DTRMM_UKR_MEMBER(dtrmm_kernel_right_upper_avx512_tkr, ukr_avx512_tkr, false, true)
QVN_DTRMM_UKR_MEMBER(dtrmm_kernel_right_lower_avx512_tkr, ukr_avx512_tkr, false, false)
QVN_TARGET_NS_END
