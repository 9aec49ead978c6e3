// Unpacked DTRSM and DTRMM of the avx512_tkr kernel set (the blocked drivers'
// fallback without work memory), with the set's inner-product bracketing.
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dtrxm_nopack.h"

QVN_TARGET_NS_BEGIN
QVN_DTRXM_NOPACK_MEMBERS(dtrsm_nopack_avx512_tkr, dtrmm_nopack_avx512_tkr, simd::f64x8,
                         dnp::dot_avx512_tkr)
QVN_TARGET_NS_END
