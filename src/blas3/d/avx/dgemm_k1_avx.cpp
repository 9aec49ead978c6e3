// Rank-1 member of the avx target: 16 rows per step in 4-lane vectors, every
// 256-bit access to C and to a contiguous x made as two 128-bit halves;
// separate multiply and add (the unfused form).
#include "blas3/d/dgemm.h"
#include "blas3/framework/rank1_kernel.h"

QVN_TARGET_NS_BEGIN
using dgemm_k1_policy = k1::policy<simd::f64x4, 4, simd::f64x4, 4, k1::tail::vectors_then_rows,
                                   false, false, true>;
QVN_DGEMM_K1_MEMBER(dgemm_k1_avx, dgemm_k1_policy)
QVN_TARGET_NS_END
