// ZGEMM rank-1 member of the avx2 target: two elements per 256-bit register, fused multiply-add-subtract.
#include "blas3/z/zgemm.h"
#include "blas3/framework/rank1_complex.h"

QVN_TARGET_NS_BEGIN
using zgemm_k1_policy = k1c::blocks_then_rows<simd::f64x4, 2, cxref::form::fused>;
QVN_ZGEMM_K1_MEMBER(zgemm_k1_avx2, zgemm_k1_policy)
QVN_TARGET_NS_END
