// Vector-of-rotations kernels of the mc target: 128-bit vectors (double ones moved as two 64-bit halves), the rest one element at a time; separate roundings.
#include "lapack/rotations/lartv_kernel.h"
#include "lapack/svd/band.h"

QVN_TARGET_NS_BEGIN
using lartv_d = lartv::form<simd::f64x2, 1, false, lartv::moves::halves, lartv::finish::one_by_one>;
using lartv_s = lartv::form<simd::f32x4, 1, false, lartv::moves::whole, lartv::finish::one_by_one>;
QVN_TARGET_NS_END
QVN_LARTV_MEMBERS(mc, lartv_d, lartv_s)
