// Rank-1 member of the def target: SSE2, 8 rows per step, each column peeled
// to a 16-byte boundary of C so that the block moves of C are aligned.
#include "blas3/d/dgemm.h"
#include "blas3/framework/rank1_kernel.h"

QVN_TARGET_NS_BEGIN
using dgemm_k1_policy = k1::policy<simd::f64x2, 4, simd::f64x2, 4, k1::tail::rows, false, true>;
QVN_DGEMM_K1_MEMBER(dgemm_k1_def, dgemm_k1_policy)
QVN_TARGET_NS_END
