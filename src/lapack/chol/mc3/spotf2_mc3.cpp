// The mc3 target's unblocked real Cholesky kernels: the inline form, every
// term a separately rounded product and difference.
#include "lapack/chol/spotf2_kernel.h"

QVN_SPOTF2_VARIANT(spotf2_upper_mc3, inline_upper<false>)
QVN_SPOTF2_VARIANT(spotf2_lower_mc3, inline_lower<false>)
