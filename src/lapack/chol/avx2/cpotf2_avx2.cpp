// The avx2 target's unblocked complex Cholesky kernels: the mixed form (inline
// sums below order 50, one product of each part fused; the services from 50).
#include "lapack/chol/cpotf2_kernel.h"

QVN_CPOTF2_VARIANT(cpotf2_upper_avx2, mixed_form<true, true>)
QVN_CPOTF2_VARIANT(cpotf2_lower_avx2, mixed_form<false, true>)
