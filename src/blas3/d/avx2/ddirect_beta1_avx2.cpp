// The avx2 direct kernels of the beta1 table (see ddirect_policy_avx2.h).
#include "blas3/d/avx2/ddirect_policy_avx2.h"
#include "blas3/framework/kset/ddirect.h"

QVN_TARGET_NS_BEGIN
QVN_DDIRECT_MEMBERS(avx2, ddirect_avx2, beta1, ddirect::beta_form::one)
QVN_TARGET_NS_END
