// SSYR2K of the def target: the SSE blocked road over sgemm_def.
#include "blas3/s/sgemm.h"
#include "blas3/symmetric/syrk_body.h"

QVN_TARGET_NS_BEGIN

void ssyr2k_def(QVN_SYR2K_ARGS) { sym_body::ssyr2k_sse<&sgemm_def>(QVN_SYR2K_FWD); }

QVN_TARGET_NS_END
