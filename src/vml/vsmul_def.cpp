// vsMul for the generic SSE2 target: four lanes, y aligned by a scalar peel.
#include "vml/vsmul_kernel.h"

QVN_TARGET_NS_BEGIN

void vsmul_kernel_def(int32_t n, const float* a, const float* b, float* y) {
  vsmul_run<vsmul_plan<simd::f32x4, vsmul_start::scalar_peel_y16, vsmul_end::groups_then_scalars,
                       false, true, false>>(n, a, b, y);
}

QVN_TARGET_NS_END
