// Lane 0 alone of an 8-lane float vector (load: the rest 0; store: only
// p[0] written), the single-precision twins of the layer's f64x4 forms
// (simd/simd.h), for the small STRMM's one-column path. To be folded into
// the layer beside them.
#pragma once

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace simd {
template <>
QVN_SIMD_INLINE f32x8 load_first<f32x8>(const float* p) {
  float f;
  __builtin_memcpy(&f, p, sizeof f);
  return {_mm256_zextps128_ps256(_mm_set_ss(f))};
}
QVN_SIMD_INLINE void store_first(float* p, f32x8 a) {
  const float f = _mm256_cvtss_f32(a.v);
  __builtin_memcpy(p, &f, sizeof f);
}
}  // namespace simd
QVN_TARGET_NS_END
