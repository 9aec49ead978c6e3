// The mc3 target's unblocked complex Cholesky kernels: the mixed form (inline
// sums below order 50, every product rounded before its sum; the services from 50).
#include "lapack/chol/cpotf2_kernel.h"

QVN_CPOTF2_VARIANT(cpotf2_upper_mc3, mixed_form<true, false>)
QVN_CPOTF2_VARIANT(cpotf2_lower_mc3, mixed_form<false, false>)
