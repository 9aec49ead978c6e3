// Rank-1 member of the avx target: 16 rows per step in 8-lane vectors, then
// 4-row steps, then single rows; separate multiply and add.
#include "blas3/framework/rank1_kernel.h"
#include "blas3/s/sgemm.h"

QVN_TARGET_NS_BEGIN
using sgemm_k1_policy = k1::policy<simd::f32x8, 2, simd::f32x8, 2, k1::tail::vectors_then_rows, false,
                                   false, false, false, simd::f32x4>;
QVN_GEMM_K1_MEMBER(sgemm_k1_avx, sgemm_k1_policy)
QVN_TARGET_NS_END
