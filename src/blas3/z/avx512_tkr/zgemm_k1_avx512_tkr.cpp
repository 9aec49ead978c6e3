// ZGEMM rank-1 member of the many-core target: as the avx512 member, AVX-512F only.
#include "blas3/z/zgemm.h"
#include "blas3/framework/rank1_complex.h"

QVN_TARGET_NS_BEGIN
using zgemm_k1_policy = k1c::blocks_then_rows<simd::f64x8, 2, cxref::form::fused>;
QVN_ZGEMM_K1_MEMBER(zgemm_k1_avx512_tkr, zgemm_k1_policy)
QVN_TARGET_NS_END
