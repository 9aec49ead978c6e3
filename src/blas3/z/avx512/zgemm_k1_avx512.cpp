// ZGEMM rank-1 member of the avx512 target: eight rows per step in two 512-bit registers, a strided x by gathers with 64-bit offsets, fused multiply-add-subtract.
#include "blas3/z/zgemm.h"
#include "blas3/framework/rank1_complex.h"

QVN_TARGET_NS_BEGIN
using zgemm_k1_policy = k1c::blocks_then_rows<simd::f64x8, 2, cxref::form::fused>;
QVN_ZGEMM_K1_MEMBER(zgemm_k1_avx512, zgemm_k1_policy)
QVN_TARGET_NS_END
