// SSYRK of the def road: the blocked road over sgemm_def.
#include "blas3/s/sgemm.h"
#include "blas3/symmetric/syrk_body.h"

QVN_TARGET_NS_BEGIN

void ssyrk_def(QVN_SYRK_ARGS) { sym_body::ssyrk_blocked<&sgemm_def>(QVN_SYRK_FWD); }

QVN_TARGET_NS_END
