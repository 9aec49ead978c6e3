// Diagonal blocks of the SYRK-type operations in the avx512_tkr kernel set, over
// its micro-kernels.
#include "blas3/d/avx512_tkr/dl3_ks_policy_avx512_tkr.h"
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dsyrk_diag.h"

QVN_TARGET_NS_BEGIN
QVN_DSYRK_DIAG_MEMBER(dsyrk_diag_upper_avx512_tkr, ukr_avx512_tkr, true, false)
QVN_DSYRK_DIAG_MEMBER(dsyrk_diag_upper_beta0_avx512_tkr, ukr_avx512_tkr, true, true)
QVN_DSYRK_DIAG_MEMBER(dsyrk_diag_lower_avx512_tkr, ukr_avx512_tkr, false, false)
QVN_DSYRK_DIAG_MEMBER(dsyrk_diag_lower_beta0_avx512_tkr, ukr_avx512_tkr, false, true)
QVN_TARGET_NS_END
