// Rank-1 member of the avx512 target: 16 rows per step in 8-lane vectors and
// masked 8-lane remainder passes on a contiguous x; a strided x in 2-lane
// pairs, 8 rows per step, then single rows. Fused multiply-add.
#include "blas3/d/dgemm.h"
#include "blas3/framework/rank1_kernel.h"

QVN_TARGET_NS_BEGIN
using dgemm_k1_policy = k1::policy<simd::f64x8, 2, simd::f64x2, 4, k1::tail::masked, true>;
QVN_DGEMM_K1_MEMBER(dgemm_k1_avx512, dgemm_k1_policy)
QVN_TARGET_NS_END
