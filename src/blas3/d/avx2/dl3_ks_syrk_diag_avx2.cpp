// Diagonal blocks of the SYRK-type operations in the avx2 kernel set, over
// its micro-kernels.
#include "blas3/d/avx2/dl3_ks_policy_avx2.h"
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dsyrk_diag.h"

QVN_TARGET_NS_BEGIN
QVN_DSYRK_DIAG_MEMBER(dsyrk_diag_upper_avx2, ukr_avx2, true, false)
QVN_DSYRK_DIAG_MEMBER(dsyrk_diag_upper_beta0_avx2, ukr_avx2, true, true)
QVN_DSYRK_DIAG_MEMBER(dsyrk_diag_lower_avx2, ukr_avx2, false, false)
QVN_DSYRK_DIAG_MEMBER(dsyrk_diag_lower_beta0_avx2, ukr_avx2, false, true)
QVN_TARGET_NS_END
