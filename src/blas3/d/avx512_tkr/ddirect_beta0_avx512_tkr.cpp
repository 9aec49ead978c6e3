// The avx512_tkr direct kernels of the beta0 table (see ddirect_policy_avx512_tkr.h).
#include "blas3/d/avx512_tkr/ddirect_policy_avx512_tkr.h"
#include "blas3/framework/kset/ddirect.h"

QVN_TARGET_NS_BEGIN
QVN_DDIRECT_MEMBERS(avx512_tkr, ddirect_avx512_tkr, beta0, ddirect::beta_form::zero)
QVN_TARGET_NS_END
