// DGETRF small-matrix kernel of the mc target: 2-double vectors, product rounded then subtracted,
// divisions.
#include "lapack/lu/dgetrf_small.h"
#include "lapack/lu/dgetrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using dgetrf_small_policy = lu_small::dpolicy<simd::f64x2, false, false, true>;
QVN_DGETRF_SMALL_MEMBER(dgetrf_small_mc, dgetrf_small_policy)

QVN_TARGET_NS_END
