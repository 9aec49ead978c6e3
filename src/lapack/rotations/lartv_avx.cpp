// Vector-of-rotations kernels of the avx target: 256-bit vectors moved as two 128-bit halves, the rest one element at a time; separate roundings.
#include "lapack/rotations/lartv_kernel.h"
#include "lapack/svd/band.h"

QVN_TARGET_NS_BEGIN
using lartv_d = lartv::form<simd::f64x4, 1, false, lartv::moves::halves, lartv::finish::one_by_one>;
using lartv_s = lartv::form<simd::f32x8, 1, false, lartv::moves::halves, lartv::finish::one_by_one>;
QVN_TARGET_NS_END
QVN_LARTV_MEMBERS(avx, lartv_d, lartv_s)
