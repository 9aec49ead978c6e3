// CGETRF small-matrix kernel of the avx2 target: 8-float vectors (four elements), fused products, division in double.
#include "lapack/lu/cgetrf_small.h"
#include "lapack/lu/cgetrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using cgetrf_small_policy = lu_small_c::cpolicy<simd::f32x8, 2, true, false, false>;
QVN_CGETRF_SMALL_MEMBER(cgetrf_small_avx2, cgetrf_small_policy)

QVN_TARGET_NS_END
