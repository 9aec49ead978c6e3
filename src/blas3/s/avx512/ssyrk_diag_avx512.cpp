// Diagonal blocks of the SYRK-type operations in the single-precision
// avx512 kernel set, over its 48 x 8 micro-kernels: every element of the
// triangle gets exactly the micro-kernel's value on the whole block.
#include "blas3/framework/kset/dsyrk_diag.h"
#include "blas3/s/avx512/sl3_ks_policy_avx512.h"
#include "blas3/s/sl3x_members.h"

QVN_TARGET_NS_BEGIN
QVN_SYRK_DIAG_MEMBER(ssyrk_diag_upper_avx512, sukr_avx512, true, false)
QVN_SYRK_DIAG_MEMBER(ssyrk_diag_upper_beta0_avx512, sukr_avx512, true, true)
QVN_SYRK_DIAG_MEMBER(ssyrk_diag_lower_avx512, sukr_avx512, false, false)
QVN_SYRK_DIAG_MEMBER(ssyrk_diag_lower_beta0_avx512, sukr_avx512, false, true)
QVN_TARGET_NS_END
