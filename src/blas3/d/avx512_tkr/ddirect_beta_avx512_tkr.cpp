// The avx512_tkr direct kernels of the beta table (see ddirect_policy_avx512_tkr.h).
#include "blas3/d/avx512_tkr/ddirect_policy_avx512_tkr.h"
#include "blas3/framework/kset/ddirect.h"

QVN_TARGET_NS_BEGIN
QVN_DDIRECT_MEMBERS(avx512_tkr, ddirect_avx512_tkr, beta, ddirect::beta_form::general)
QVN_TARGET_NS_END
