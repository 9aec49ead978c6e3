// The multishift sweep's reflector kernels of the avx2 target.
// AVX2 with FMA: four rows per pass, the rest singly, fused
#include "lapack/eigen/kernels/laqr5_refl_kernel.h"

QVN_TARGET_NS_BEGIN
using refl3_policy = crefl::policy<simd::f32x8, true, 1, crefl::tail::single, false>;
using refl2_policy = crefl::policy<simd::f32x8, true, 1, crefl::tail::single, false>;
QVN_TARGET_NS_END

QVN_CREFL_MEMBERS_OF(avx2, refl3_policy, refl2_policy)
