// DGETRF small-matrix kernel of the avx512 target: 8-double vectors, fused update, divisions.
#include "lapack/lu/dgetrf_small.h"
#include "lapack/lu/dgetrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using dgetrf_small_policy = lu_small::dpolicy<simd::f64x8, true, false, true>;
QVN_DGETRF_SMALL_MEMBER(dgetrf_small_avx512, dgetrf_small_policy)

QVN_TARGET_NS_END
