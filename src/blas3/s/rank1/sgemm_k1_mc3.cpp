// Rank-1 member of the mc3 target: 8 rows per step with unaligned moves from
// row 0, a strided x assembled lane by lane.
#include "blas3/framework/rank1_kernel.h"
#include "blas3/s/sgemm.h"

QVN_TARGET_NS_BEGIN
using sgemm_k1_policy = k1::policy<simd::f32x4, 2, simd::f32x4, 2, k1::tail::rows, false>;
QVN_GEMM_K1_MEMBER(sgemm_k1_mc3, sgemm_k1_policy)
QVN_TARGET_NS_END
