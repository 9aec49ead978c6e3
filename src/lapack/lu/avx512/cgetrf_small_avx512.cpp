// CGETRF small-matrix kernel of the avx512 target: 16-float vectors (eight elements), fused products, scaled
// single-precision division on the general road.
#include "lapack/lu/cgetrf_small.h"
#include "lapack/lu/cgetrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using cgetrf_small_policy = lu_small_c::cpolicy<simd::f32x16, 2, true, true, false>;
QVN_CGETRF_SMALL_MEMBER(cgetrf_small_avx512, cgetrf_small_policy)

QVN_TARGET_NS_END
