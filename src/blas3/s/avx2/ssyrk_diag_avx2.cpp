// Diagonal blocks of the SYRK-type operations in the single-precision avx2
// kernel set, over its micro-kernels: every element of the triangle gets
// exactly the micro-kernel's value on the whole block.
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dsyrk_diag.h"
#include "blas3/s/avx2/sl3_ks_policy_avx2.h"

QVN_TARGET_NS_BEGIN
QVN_SYRK_DIAG_MEMBER(ssyrk_diag_upper_avx2, sukr_avx2, true, false)
QVN_SYRK_DIAG_MEMBER(ssyrk_diag_upper_beta0_avx2, sukr_avx2, true, true)
QVN_SYRK_DIAG_MEMBER(ssyrk_diag_lower_avx2, sukr_avx2, false, false)
QVN_SYRK_DIAG_MEMBER(ssyrk_diag_lower_beta0_avx2, sukr_avx2, false, true)
QVN_TARGET_NS_END
