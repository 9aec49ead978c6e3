// The avx512 direct kernels of the beta table (see ddirect_policy_avx512.h).
#include "blas3/d/avx512/ddirect_policy_avx512.h"
#include "blas3/framework/kset/ddirect.h"

QVN_TARGET_NS_BEGIN
QVN_DDIRECT_MEMBERS(avx512, ddirect_avx512, beta, ddirect::beta_form::general)
QVN_TARGET_NS_END
