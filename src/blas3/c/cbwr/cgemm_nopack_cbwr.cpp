// The unpacked CGEMM kernel of the reproducible mode: unaligned moves everywhere, so every sum has one order whatever the placement of the operands.
#include "blas3/c/cgemm.h"
#include "blas3/c/cgemm_nopack_body.h"

QVN_TARGET_NS_BEGIN

void cgemm_nopack_cbwr(QVN_GEMM_PARAMS(float)) { cnopack::nopack<cnopack::cbwr_policy>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
