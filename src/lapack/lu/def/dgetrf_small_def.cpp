// DGETRF small-matrix kernel of the def target: 2-double vectors, product rounded then subtracted;
// the last multiplier of orders 2 to 4 by the reciprocal rule like every other step.
#include "lapack/lu/dgetrf_small.h"
#include "lapack/lu/dgetrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using dgetrf_small_policy = lu_small::dpolicy<simd::f64x2, false, false, false>;
QVN_DGETRF_SMALL_MEMBER(dgetrf_small_def, dgetrf_small_policy)

QVN_TARGET_NS_END
