// Packed STRMM kernels of the avx512_tkr second kernel set (plain packed
// panels): side L, both triangles, over the 16 x 28 register block of
// its micro-kernels, each sum one chain of fused multiply-adds from +0.0.
#include "blas3/framework/kset/dtrmm_ukr.h"
#include "blas3/s/avx512_tkr/sl3_ks_policy_avx512_tkr.h"
#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"

QVN_TARGET_NS_BEGIN
QVN_TRMM_UKR_MEMBER(strmm_kernel_left_upper_avx512_tkr, sukr_avx512_tkr, true, true)
QVN_TRMM_UKR_MEMBER(strmm_kernel_left_lower_avx512_tkr, sukr_avx512_tkr, true, false)
QVN_TARGET_NS_END
