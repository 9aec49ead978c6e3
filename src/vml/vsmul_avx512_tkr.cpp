// vsMul for the many-core AVX-512 target: as the AVX-512 member, built for
// AVX-512F only.
#include "vml/vsmul_kernel.h"

QVN_TARGET_NS_BEGIN

void vsmul_kernel_avx512_tkr(int32_t n, const float* a, const float* b, float* y) {
  vsmul_run<vsmul_plan<simd::f32x16, vsmul_start::direct, vsmul_end::masked, false, false, false>>(
      n, a, b, y);
}

QVN_TARGET_NS_END
