// Unpacked STRSM and STRMM of the avx512_tkr target (the blocked drivers'
// fallback without work memory, and STRSM's path for a subnormal
// diagonal): the standard loop orders on the caller's arrays, STRSM
// dividing by the diagonal, with the set's inner-product bracketing.
#include "blas3/framework/kset/dtrxm_nopack.h"
#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"

QVN_TARGET_NS_BEGIN
QVN_TRXM_NOPACK_MEMBERS(strsm_nopack_avx512_tkr, strmm_nopack_avx512_tkr, simd::f32x16,
                        dnp::dot_avx512_tkr)
QVN_TARGET_NS_END
