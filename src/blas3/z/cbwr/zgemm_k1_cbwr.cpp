// ZGEMM rank-1 member of the reproducible mode: the def member's code and bits.
#include "blas3/z/zgemm.h"
#include "blas3/framework/rank1_complex.h"

QVN_TARGET_NS_BEGIN
using zgemm_k1_policy = k1c::blocks_then_rows<simd::f64x2, 4, cxref::form::sep>;
QVN_ZGEMM_K1_MEMBER(zgemm_k1_cbwr, zgemm_k1_policy)
QVN_TARGET_NS_END
