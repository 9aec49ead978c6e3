// Packed STRSM kernels of the single-precision avx2 kernel set: the four
// sides and triangles over the 24 x 4 register block of its micro-kernels
// (the update of each tile is the micro-kernel's sum, two partial sums in
// the same tiles).
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dtrsm_ukr.h"
#include "blas3/s/avx2/sl3_ks_policy_avx2.h"

QVN_TARGET_NS_BEGIN
QVN_TRSM_UKR_MEMBER(strsm_kernel_left_upper_avx2, sukr_avx2, true, true)
QVN_TRSM_UKR_MEMBER(strsm_kernel_left_lower_avx2, sukr_avx2, true, false)
QVN_TRSM_UKR_MEMBER(strsm_kernel_right_upper_avx2, sukr_avx2, false, true)
QVN_TRSM_UKR_MEMBER(strsm_kernel_right_lower_avx2, sukr_avx2, false, false)
QVN_TARGET_NS_END
