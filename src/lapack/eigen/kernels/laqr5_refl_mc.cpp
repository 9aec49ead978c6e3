// The multishift sweep's reflector kernels of the mc target.
// SSE3 add-subtract: two rows per pass, products rounded on their own, the odd last row singly
#include "lapack/eigen/kernels/laqr5_refl_kernel.h"

QVN_TARGET_NS_BEGIN
using refl3_policy = crefl::policy<simd::f32x4, false, 1, crefl::tail::single, false>;
using refl2_policy = crefl::policy<simd::f32x4, false, 1, crefl::tail::single, false>;
QVN_TARGET_NS_END

QVN_CREFL_MEMBERS_OF(mc, refl3_policy, refl2_policy)
