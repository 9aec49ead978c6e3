// The unpacked SGEMM of the mc target (the alignment peels of its vector
// loops decide some groupings of its sums).
#include "blas3/s/kobj/sgemm_nopack_body.h"
#include "blas3/s/mc/sl3_kobj_mc.h"

QVN_TARGET_NS_BEGIN

void sgemm_nopack_mc(QVN_GEMM_PARAMS(float)) { sgemm_nopack_body<true>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
