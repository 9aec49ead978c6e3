// The avx2 target's unblocked real Cholesky kernels: the inline form; the
// upper kernel fuses the odd last term of its single columns, the lower one
// fuses every term below order 50 (with its own grouping for the rows taken
// one at a time) and none from order 50.
#include "lapack/chol/spotf2_kernel.h"

QVN_SPOTF2_VARIANT(spotf2_upper_avx2, inline_upper<true>)
QVN_SPOTF2_VARIANT(spotf2_lower_avx2, inline_lower<true>)
