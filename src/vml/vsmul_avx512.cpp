// vsMul for the AVX-512 target: sixteen lanes, unaligned, masked chunks at
// the end; the x87 unit is left alone.
#include "vml/vsmul_kernel.h"

QVN_TARGET_NS_BEGIN

void vsmul_kernel_avx512(int32_t n, const float* a, const float* b, float* y) {
  vsmul_run<vsmul_plan<simd::f32x16, vsmul_start::direct, vsmul_end::masked, false, false, true>>(
      n, a, b, y);
}

QVN_TARGET_NS_END
