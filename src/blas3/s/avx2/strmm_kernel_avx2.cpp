// Packed STRMM kernels of the single-precision avx2 kernel set: the four
// sides and triangles over the 24 x 4 register block of its micro-kernels.
// Of the two triangle-first kernels only the right-lower one starts its
// triangle stretch with a plain product.
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dtrmm_ukr.h"
#include "blas3/s/avx2/sl3_ks_policy_avx2.h"

QVN_TARGET_NS_BEGIN
QVN_TRMM_UKR_MEMBER(strmm_kernel_left_upper_avx2, sukr_avx2, true, true)
QVN_TRMM_UKR_MEMBER(strmm_kernel_left_lower_avx2, sukr_avx2, true, false)
QVN_TRMM_UKR_MEMBER(strmm_kernel_right_upper_avx2, sukr_avx2, false, true)
QVN_TRMM_UKR_MEMBER(strmm_kernel_right_lower_avx2, sukr_avx2_first_product, false, false)
QVN_TARGET_NS_END
