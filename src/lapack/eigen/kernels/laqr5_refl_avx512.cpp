// The multishift sweep's reflector kernels of the avx512 target.
// AVX-512: eight rows per pass; after it the 3-element form does 1-4 rows singly and
// 5-7 in one masked pass, the 2-element form every remainder masked
#include "lapack/eigen/kernels/laqr5_refl_kernel.h"

QVN_TARGET_NS_BEGIN
using refl3_policy = crefl::policy<simd::f32x16, true, 1, crefl::tail::masked_above_4, false>;
using refl2_policy = crefl::policy<simd::f32x16, true, 1, crefl::tail::masked, false>;
QVN_TARGET_NS_END

QVN_CREFL_MEMBERS_OF(avx512, refl3_policy, refl2_policy)
