// Vector-of-rotations kernels of the avx2 target: 256-bit vectors, the rest one element at a time; fused.
#include "lapack/rotations/lartv_kernel.h"
#include "lapack/svd/band.h"

QVN_TARGET_NS_BEGIN
using lartv_d = lartv::form<simd::f64x4, 1, true, lartv::moves::whole, lartv::finish::one_by_one>;
using lartv_s = lartv::form<simd::f32x8, 1, true, lartv::moves::whole, lartv::finish::one_by_one>;
QVN_TARGET_NS_END
QVN_LARTV_MEMBERS(avx2, lartv_d, lartv_s)
