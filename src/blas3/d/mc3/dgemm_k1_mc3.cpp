// Rank-1 member of the mc3 target: 8 rows per step with unaligned moves from
// row 0, no peel.
#include "blas3/d/dgemm.h"
#include "blas3/framework/rank1_kernel.h"

QVN_TARGET_NS_BEGIN
using dgemm_k1_policy = k1::policy<simd::f64x2, 4, simd::f64x2, 4, k1::tail::rows, false>;
QVN_DGEMM_K1_MEMBER(dgemm_k1_mc3, dgemm_k1_policy)
QVN_TARGET_NS_END
