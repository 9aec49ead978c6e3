// Rank-1 member of the reproducible mode: 8 rows per step from row 0 with
// unaligned moves, no peel, so no operand address can move a row between
// code paths (the values would not change anyway: every element has one
// formula).
#include "blas3/framework/rank1_kernel.h"
#include "blas3/s/sgemm.h"

QVN_TARGET_NS_BEGIN
using sgemm_k1_policy = k1::policy<simd::f32x4, 2, simd::f32x4, 2, k1::tail::rows, false>;
QVN_GEMM_K1_MEMBER(sgemm_k1_cbwr, sgemm_k1_policy)
QVN_TARGET_NS_END
