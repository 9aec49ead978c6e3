// vsMul for the AVX2 target: eight lanes, loads of a aligned by one masked
// chunk, masked chunks at the end.
#include "vml/vsmul_kernel.h"

QVN_TARGET_NS_BEGIN

void vsmul_kernel_avx2(int32_t n, const float* a, const float* b, float* y) {
  vsmul_run<vsmul_plan<simd::f32x8, vsmul_start::masked_peel_a32, vsmul_end::masked, false, true,
                       true>>(n, a, b, y);
}

// The enhanced-performance row has its own table entry but computes the same.
void vsmul_kernel_avx2_mode3(int32_t n, const float* a, const float* b, float* y) {
  vsmul_kernel_avx2(n, a, b, y);
}

QVN_TARGET_NS_END
