// Rank-1 member of the mc target: as def (per-column peel, aligned moves of
// C), compiled for SSSE3.
#include "blas3/d/dgemm.h"
#include "blas3/framework/rank1_kernel.h"

QVN_TARGET_NS_BEGIN
using dgemm_k1_policy = k1::policy<simd::f64x2, 4, simd::f64x2, 4, k1::tail::rows, false, true>;
QVN_DGEMM_K1_MEMBER(dgemm_k1_mc, dgemm_k1_policy)
QVN_TARGET_NS_END
