// The def target's unblocked complex Cholesky kernels: the calling form, whose
// sums are those of the dot-product, matrix-vector and scaling services.
#include "lapack/chol/cpotf2_kernel.h"

QVN_CPOTF2_VARIANT(cpotf2_upper_def, calling_form<true>)
QVN_CPOTF2_VARIANT(cpotf2_lower_def, calling_form<false>)
