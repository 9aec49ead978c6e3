// The avx512_tkr direct kernels of the beta1 table (see ddirect_policy_avx512_tkr.h).
#include "blas3/d/avx512_tkr/ddirect_policy_avx512_tkr.h"
#include "blas3/framework/kset/ddirect.h"

QVN_TARGET_NS_BEGIN
QVN_DDIRECT_MEMBERS(avx512_tkr, ddirect_avx512_tkr, beta1, ddirect::beta_form::one)
QVN_TARGET_NS_END
