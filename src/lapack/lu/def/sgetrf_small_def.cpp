// SGETRF small-matrix kernel of the def target: 4-float vectors, product rounded then subtracted;
// the last multiplier of orders 2 to 4 by the reciprocal rule like every other step.
#include "lapack/lu/dgetrf_small_kernel.h"
#include "lapack/lu/sgetrf_small.h"

QVN_TARGET_NS_BEGIN

using sgetrf_small_policy = lu_small::spolicy<simd::f32x4, false, false, false>;
QVN_SGETRF_SMALL_MEMBER(sgetrf_small_def, sgetrf_small_policy)

QVN_TARGET_NS_END
