// CGETRF small-matrix kernel of the avx target: 8-float vectors (four elements), plain products, division in double.
#include "lapack/lu/cgetrf_small.h"
#include "lapack/lu/cgetrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using cgetrf_small_policy = lu_small_c::cpolicy<simd::f32x8, 2, false, false, false>;
QVN_CGETRF_SMALL_MEMBER(cgetrf_small_avx, cgetrf_small_policy)

QVN_TARGET_NS_END
