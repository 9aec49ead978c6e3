// SIMD operations the single-precision GEMV members need beyond simd.h:
// masked arithmetic that leaves the inactive lanes as they are (rather than
// computing on zero-loaded lanes, which would turn a -0 partial sum into +0),
// and the hardware gathers of strided x.
//
// Like simd.h, only for files compiled for a CPU target; everything lands in
// qvn::<target>::simd.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace simd {

#ifdef __AVX512F__
// c + a*b fused in lanes 0..k-1; the other lanes keep c.
QVN_SIMD_INLINE f32x16 fma_lead(f32x16 a, f32x16 b, f32x16 c, int64_t k) {
  return {_mm512_mask3_fmadd_ps(a.v, b.v, c.v, lead_mask16(k))};
}
// a*b in lanes 0..k-1; the other lanes keep a.
QVN_SIMD_INLINE f32x16 mul_lead(f32x16 a, f32x16 b, int64_t k) {
  return {_mm512_mask_mul_ps(a.v, lead_mask16(k), a.v, b.v)};
}

// Lane j from p[j*inc] for j < k (k at most 16), the other lanes 0; only the
// addressed elements are read. Offsets are 32-bit while fifteen strides in
// bytes fit a signed 32-bit integer, else two 8-lane gathers with 64-bit
// offsets from the full 64-bit stride.
QVN_SIMD_INLINE f32x16 gather16(const float* p, int64_t inc, int64_t k) {
  const __mmask16 mk = lead_mask16(k);
  const int64_t ainc = inc < 0 ? -inc : inc;
  if (ainc * 4 <= 143165576) {
    const __m512i idx =
        _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           _mm512_set1_epi32(static_cast<int32_t>(inc)));
    return {_mm512_mask_i32gather_ps(_mm512_setzero_ps(), mk, idx, p, 4)};
  }
  const __m512i stride = _mm512_set1_epi64(inc);
  const __m512i lo_idx = _mm512_mullox_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), stride);
  const __m512i hi_idx =
      _mm512_mullox_epi64(_mm512_setr_epi64(8, 9, 10, 11, 12, 13, 14, 15), stride);
  const __m256 lo =
      _mm512_mask_i64gather_ps(_mm256_setzero_ps(), static_cast<__mmask8>(mk), lo_idx, p, 4);
  const __m256 hi =
      _mm512_mask_i64gather_ps(_mm256_setzero_ps(), static_cast<__mmask8>(mk >> 8), hi_idx, p, 4);
  alignas(64) float t[16];
  _mm256_store_ps(t, lo);
  _mm256_store_ps(t + 8, hi);
  return {_mm512_load_ps(t)};
}
#endif

}  // namespace simd
QVN_TARGET_NS_END
