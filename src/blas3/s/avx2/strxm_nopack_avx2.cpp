// Unpacked STRSM and STRMM of the single-precision avx2 kernel set (the
// blocked drivers' road without work memory): the column-oriented loops of
// the classic algorithms in 8-lane steps; the dot products of the
// transposed left cases in the set's bracketing of partial sums.
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/kset/dtrxm_nopack.h"
#include "blas3/s/avx2/sl3_avx2.h"

QVN_TARGET_NS_BEGIN
QVN_TRXM_NOPACK_MEMBERS(strsm_nopack_avx2, strmm_nopack_avx2, simd::f32x8, dnp::dot_avx2)
QVN_TARGET_NS_END
