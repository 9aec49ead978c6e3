// DGETRF small-matrix kernel of the avx target: 4-double vectors, product rounded then subtracted,
// divisions.
#include "lapack/lu/dgetrf_small.h"
#include "lapack/lu/dgetrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using dgetrf_small_policy = lu_small::dpolicy<simd::f64x4, false, false, true>;
QVN_DGETRF_SMALL_MEMBER(dgetrf_small_avx, dgetrf_small_policy)

QVN_TARGET_NS_END
