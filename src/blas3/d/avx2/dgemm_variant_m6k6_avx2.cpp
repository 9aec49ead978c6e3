// The M = K = 6 DGEMM kernels of the avx2 target (both operands as stored,
// any N): blas3/framework/l3x_skinny.h.
#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3x_skinny.h"

QVN_TARGET_NS_BEGIN
void dgemm_m6k6_nn_avx2(QVN_DGEMM_ARGS) { l3x::m6k6_kernel<false>(QVN_DGEMM_FWD); }
void dgemm_m6k6_nn_beta0_avx2(QVN_DGEMM_ARGS) { l3x::m6k6_kernel<true>(QVN_DGEMM_FWD); }
QVN_TARGET_NS_END
