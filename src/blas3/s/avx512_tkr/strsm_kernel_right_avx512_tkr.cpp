// Packed STRSM kernels of the avx512_tkr second kernel set (plain packed
// panels): side R, both triangles, over the 16 x 28 register block of
// its micro-kernels.
#include "blas3/framework/kset/dtrsm_ukr.h"
#include "blas3/s/avx512_tkr/sl3_ks_policy_avx512_tkr.h"
#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"

QVN_TARGET_NS_BEGIN
QVN_TRSM_UKR_MEMBER(strsm_kernel_right_upper_avx512_tkr, sukr_avx512_tkr, false, true)
QVN_TRSM_UKR_MEMBER(strsm_kernel_right_lower_avx512_tkr, sukr_avx512_tkr, false, false)
QVN_TARGET_NS_END
