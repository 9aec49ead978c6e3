// DGEMM of the avx2 target: the road choice and the records of the framework
// (blas3/framework/l3x_variant.h) over this target's policy.
#include "blas3/d/avx2/dl3_setup_avx2.h"
#include "blas3/framework/l3x_variant.h"

QVN_TARGET_NS_BEGIN
void dgemm_avx2(QVN_DGEMM_ARGS) { l3x::dgemm_variant<dl3x_policy_avx2>(QVN_DGEMM_FWD); }
QVN_TARGET_NS_END
