// The mc target's unblocked real Cholesky kernels: the inline form, every
// term a separately rounded product and difference.
#include "lapack/chol/spotf2_kernel.h"

QVN_SPOTF2_VARIANT(spotf2_upper_mc, inline_upper<false>)
QVN_SPOTF2_VARIANT(spotf2_lower_mc, inline_lower<false>)
