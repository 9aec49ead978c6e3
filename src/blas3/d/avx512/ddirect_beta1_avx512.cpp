// The avx512 direct kernels of the beta1 table (see ddirect_policy_avx512.h).
#include "blas3/d/avx512/ddirect_policy_avx512.h"
#include "blas3/framework/kset/ddirect.h"

QVN_TARGET_NS_BEGIN
QVN_DDIRECT_MEMBERS(avx512, ddirect_avx512, beta1, ddirect::beta_form::one)
QVN_TARGET_NS_END
