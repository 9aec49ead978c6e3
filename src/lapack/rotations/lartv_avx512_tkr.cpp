// Vector-of-rotations kernels of the avx512_tkr target: two 512-bit vectors per step, the rest in masked one-vector steps; fused.
#include "lapack/rotations/lartv_kernel.h"
#include "lapack/svd/band.h"

QVN_TARGET_NS_BEGIN
using lartv_d = lartv::form<simd::f64x8, 2, true, lartv::moves::whole, lartv::finish::masked>;
using lartv_s = lartv::form<simd::f32x16, 2, true, lartv::moves::whole, lartv::finish::masked>;
QVN_TARGET_NS_END
QVN_LARTV_MEMBERS(avx512_tkr, lartv_d, lartv_s)
