// SGETRF small-matrix kernel of the avx512 target: 16-float vectors, fused update.
#include "lapack/lu/dgetrf_small_kernel.h"
#include "lapack/lu/sgetrf_small.h"

QVN_TARGET_NS_BEGIN

using sgetrf_small_policy = lu_small::spolicy<simd::f32x16, true, false, true>;
QVN_SGETRF_SMALL_MEMBER(sgetrf_small_avx512, sgetrf_small_policy)

QVN_TARGET_NS_END
