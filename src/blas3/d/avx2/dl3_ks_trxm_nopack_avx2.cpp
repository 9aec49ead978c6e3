// Unpacked DTRSM and DTRMM of the avx2 kernel set (the blocked drivers'
// fallback without work memory), with the set's inner-product bracketing.
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dtrxm_nopack.h"

QVN_TARGET_NS_BEGIN
QVN_DTRXM_NOPACK_MEMBERS(dtrsm_nopack_avx2, dtrmm_nopack_avx2, simd::f64x4, dnp::dot_avx2)
QVN_TARGET_NS_END
