// Rank-1 member of the reproducible mode: the mc3 scheme with SSE2 only. No
// peel and no alignment test, so no operand address can move a row between
// code paths (the values would not change anyway: every element has one
// formula).
#include "blas3/d/dgemm.h"
#include "blas3/framework/rank1_kernel.h"

QVN_TARGET_NS_BEGIN
using dgemm_k1_policy = k1::policy<simd::f64x2, 4, simd::f64x2, 4, k1::tail::rows, false>;
QVN_DGEMM_K1_MEMBER(dgemm_k1_cbwr, dgemm_k1_policy)
QVN_TARGET_NS_END
