// SGETRF small-matrix kernel of the mc target: 4-float vectors, product rounded then subtracted.
#include "lapack/lu/dgetrf_small_kernel.h"
#include "lapack/lu/sgetrf_small.h"

QVN_TARGET_NS_BEGIN

using sgetrf_small_policy = lu_small::spolicy<simd::f32x4, false, false, true>;
QVN_SGETRF_SMALL_MEMBER(sgetrf_small_mc, sgetrf_small_policy)

QVN_TARGET_NS_END
