// The multishift sweep's reflector kernels of the avx512_tkr target.
// AVX-512F: sixteen rows per pass (two vectors); after it the 3-element form does
// 1-4 rows singly and 5 or more in masked passes of 8, the 2-element form every
// remainder in masked passes
#include "lapack/eigen/kernels/laqr5_refl_kernel.h"

QVN_TARGET_NS_BEGIN
using refl3_policy = crefl::policy<simd::f32x16, true, 2, crefl::tail::masked_above_4, false>;
using refl2_policy = crefl::policy<simd::f32x16, true, 2, crefl::tail::masked, false>;
QVN_TARGET_NS_END

QVN_CREFL_MEMBERS_OF(avx512_tkr, refl3_policy, refl2_policy)
