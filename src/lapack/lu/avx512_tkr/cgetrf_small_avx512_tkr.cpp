// CGETRF small-matrix kernel of the avx512_tkr target: 16-float vectors (eight elements), fused products, scaled
// single-precision division on the general road with quotients from the reciprocal seed.
#include "lapack/lu/cgetrf_small.h"
#include "lapack/lu/cgetrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using cgetrf_small_policy = lu_small_c::cpolicy<simd::f32x16, 2, true, true, true>;
QVN_CGETRF_SMALL_MEMBER(cgetrf_small_avx512_tkr, cgetrf_small_policy)

QVN_TARGET_NS_END
