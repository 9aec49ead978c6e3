// Rank-1 member of the avx2 target: 16 rows per step in 4-lane vectors, then
// 4-row steps, then single rows; fused multiply-add.
#include "blas3/d/dgemm.h"
#include "blas3/framework/rank1_kernel.h"

QVN_TARGET_NS_BEGIN
using dgemm_k1_policy =
    k1::policy<simd::f64x4, 4, simd::f64x4, 4, k1::tail::vectors_then_rows, true>;
QVN_DGEMM_K1_MEMBER(dgemm_k1_avx2, dgemm_k1_policy)
QVN_TARGET_NS_END
