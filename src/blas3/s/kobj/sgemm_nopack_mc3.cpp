// The unpacked SGEMM of the mc3 target (no alignment peel: its sums do not
// depend on where the operands lie).
#include "blas3/s/kobj/sgemm_nopack_body.h"
#include "blas3/s/kobj/sl3_kobj.h"

QVN_TARGET_NS_BEGIN

void sgemm_nopack_mc3(QVN_GEMM_PARAMS(float)) { sgemm_nopack_body<false>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
