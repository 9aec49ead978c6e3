// SSYR2K of the mc3 target: the SSE blocked road over sgemm_mc3.
#include "blas3/s/sgemm.h"
#include "blas3/symmetric/syrk_body.h"

QVN_TARGET_NS_BEGIN

void ssyr2k_mc3(QVN_SYR2K_ARGS) { sym_body::ssyr2k_sse<&sgemm_mc3>(QVN_SYR2K_FWD); }

QVN_TARGET_NS_END
