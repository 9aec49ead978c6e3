// CGETRF small-matrix kernel of the mc target: 4-float SSSE3 vectors (two elements), plain products, division in double.
#include "lapack/lu/cgetrf_small.h"
#include "lapack/lu/cgetrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using cgetrf_small_policy = lu_small_c::cpolicy<simd::f32x4, 4, false, false, false>;
QVN_CGETRF_SMALL_MEMBER(cgetrf_small_mc, cgetrf_small_policy)

QVN_TARGET_NS_END
