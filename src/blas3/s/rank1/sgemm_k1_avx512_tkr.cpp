// Rank-1 member of the many-core target: 32 rows per step in two 16-lane
// vectors, masked 16-row steps for the rest, a strided x by hardware
// gathers. Fused multiply-add.
#include "blas3/framework/rank1_kernel.h"
#include "blas3/s/sgemm.h"

QVN_TARGET_NS_BEGIN
using sgemm_k1_policy = k1::policy<simd::f32x16, 2, simd::f32x4, 2, k1::tail::masked, true, false, false, true>;
QVN_GEMM_K1_MEMBER(sgemm_k1_avx512_tkr, sgemm_k1_policy)
QVN_TARGET_NS_END
