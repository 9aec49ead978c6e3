// Vector-of-rotations kernels of the avx512 target: one 512-bit vector per step, the rest in one masked step; fused.
#include "lapack/rotations/lartv_kernel.h"
#include "lapack/svd/band.h"

QVN_TARGET_NS_BEGIN
using lartv_d = lartv::form<simd::f64x8, 1, true, lartv::moves::whole, lartv::finish::masked>;
using lartv_s = lartv::form<simd::f32x16, 1, true, lartv::moves::whole, lartv::finish::masked>;
QVN_TARGET_NS_END
QVN_LARTV_MEMBERS(avx512, lartv_d, lartv_s)
