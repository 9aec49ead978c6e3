// vsMul for the AVX target: the SSE4.2 member's four-lane loops, VEX-encoded.
#include "vml/vsmul_kernel.h"

QVN_TARGET_NS_BEGIN

void vsmul_kernel_avx(int32_t n, const float* a, const float* b, float* y) {
  vsmul_run<vsmul_plan<simd::f32x4, vsmul_start::direct, vsmul_end::groups_then_scalars, false,
                       true, false>>(n, a, b, y);
}

QVN_TARGET_NS_END
