// SGEMM of the avx2 target: the road choice and the records of the framework
// (blas3/framework/l3x_variant.h) over this target's policy.
#include "blas3/framework/l3x_variant.h"
#include "blas3/s/avx2/sl3_setup_avx2.h"

QVN_TARGET_NS_BEGIN
void sgemm_avx2(QVN_GEMM_PARAMS(float)) { l3x::gemm_variant<sl3x_policy_avx2>(QVN_GEMM_FWD); }
QVN_TARGET_NS_END
