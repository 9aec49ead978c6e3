// The multishift sweep's reflector kernels of the avx target.
// AVX without FMA: four rows per pass, moved as 128-bit halves, the rest singly
#include "lapack/eigen/kernels/laqr5_refl_kernel.h"

QVN_TARGET_NS_BEGIN
using refl3_policy = crefl::policy<simd::f32x8, false, 1, crefl::tail::single, true>;
using refl2_policy = crefl::policy<simd::f32x8, false, 1, crefl::tail::single, true>;
QVN_TARGET_NS_END

QVN_CREFL_MEMBERS_OF(avx, refl3_policy, refl2_policy)
