// DGEMM of the avx512_tkr target: the road choice and the records of the framework
// (blas3/framework/l3x_variant.h) over this target's policy.
#include "blas3/d/avx512_tkr/dl3_setup_avx512_tkr.h"
#include "blas3/framework/l3x_variant.h"

QVN_TARGET_NS_BEGIN
void dgemm_avx512_tkr(QVN_DGEMM_ARGS) { l3x::dgemm_variant<dl3x_policy_avx512_tkr>(QVN_DGEMM_FWD); }
QVN_TARGET_NS_END
