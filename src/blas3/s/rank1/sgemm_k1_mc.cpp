// Rank-1 member of the mc target: as def (per-column peel, aligned moves of
// C), compiled for SSSE3.
#include "blas3/framework/rank1_kernel.h"
#include "blas3/s/sgemm.h"

QVN_TARGET_NS_BEGIN
using sgemm_k1_policy = k1::policy<simd::f32x4, 2, simd::f32x4, 2, k1::tail::rows, false, true>;
QVN_GEMM_K1_MEMBER(sgemm_k1_mc, sgemm_k1_policy)
QVN_TARGET_NS_END
