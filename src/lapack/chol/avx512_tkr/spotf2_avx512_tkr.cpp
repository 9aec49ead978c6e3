// The avx512_tkr target's unblocked real Cholesky kernels: the calling form, whose
// sums are those of the dot-product, matrix-vector and scaling services.
#include "lapack/chol/spotf2_kernel.h"

QVN_SPOTF2_VARIANT(spotf2_upper_avx512_tkr, calling_form<true>)
QVN_SPOTF2_VARIANT(spotf2_lower_avx512_tkr, calling_form<false>)
