// The avx2 direct kernels of the beta table (see ddirect_policy_avx2.h).
#include "blas3/d/avx2/ddirect_policy_avx2.h"
#include "blas3/framework/kset/ddirect.h"

QVN_TARGET_NS_BEGIN
QVN_DDIRECT_MEMBERS(avx2, ddirect_avx2, beta, ddirect::beta_form::general)
QVN_TARGET_NS_END
