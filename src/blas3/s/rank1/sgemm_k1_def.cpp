// Rank-1 member of the def target: SSE2, 8 rows per step, each column peeled
// to a 16-byte boundary of C so that the block moves of C are aligned.
#include "blas3/framework/rank1_kernel.h"
#include "blas3/s/sgemm.h"

QVN_TARGET_NS_BEGIN
using sgemm_k1_policy = k1::policy<simd::f32x4, 2, simd::f32x4, 2, k1::tail::rows, false, true>;
QVN_GEMM_K1_MEMBER(sgemm_k1_def, sgemm_k1_policy)
QVN_TARGET_NS_END
