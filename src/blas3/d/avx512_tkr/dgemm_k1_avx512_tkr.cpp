// Rank-1 member of the many-core target: 512-bit vectors only, 16 rows per
// step, a strided x by 8-lane gathers with 64-bit lane offsets, masked
// remainder passes. Fused multiply-add.
#include "blas3/d/dgemm.h"
#include "blas3/framework/rank1_kernel.h"

QVN_TARGET_NS_BEGIN
using dgemm_k1_policy =
    k1::policy<simd::f64x8, 2, simd::f64x2, 4, k1::tail::masked, true, false, false, true>;
QVN_DGEMM_K1_MEMBER(dgemm_k1_avx512_tkr, dgemm_k1_policy)
QVN_TARGET_NS_END
