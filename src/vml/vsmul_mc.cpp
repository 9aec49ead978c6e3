// vsMul for the SSSE3/SSE4.1 target: as the generic member, with aligned
// stores to y once the peel has aligned it.
#include "vml/vsmul_kernel.h"

QVN_TARGET_NS_BEGIN

void vsmul_kernel_mc(int32_t n, const float* a, const float* b, float* y) {
  vsmul_run<vsmul_plan<simd::f32x4, vsmul_start::scalar_peel_y16, vsmul_end::groups_then_scalars,
                       true, true, false>>(n, a, b, y);
}

QVN_TARGET_NS_END
