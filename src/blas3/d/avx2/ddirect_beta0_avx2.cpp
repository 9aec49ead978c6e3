// The avx2 direct kernels of the beta0 table (see ddirect_policy_avx2.h).
#include "blas3/d/avx2/ddirect_policy_avx2.h"
#include "blas3/framework/kset/ddirect.h"

QVN_TARGET_NS_BEGIN
QVN_DDIRECT_MEMBERS(avx2, ddirect_avx2, beta0, ddirect::beta_form::zero)
QVN_TARGET_NS_END
