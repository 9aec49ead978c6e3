// SIMD operations the single-precision GEMV members need beyond simd.h:
// masked arithmetic that leaves the inactive lanes as they are (rather than
// computing on zero-loaded lanes, which would turn a -0 partial sum into +0),
// and the hardware gathers and scatters of strided vectors.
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

// s in lane 0 and +0 in the others, in registers: a one-float store read
// back as a masked vector load cannot be forwarded and stalls.
QVN_SIMD_INLINE f32x16 lead16(float s) { return {_mm512_zextps128_ps512(_mm_set_ss(s))}; }

// The lane offsets l*inc (l = 0..15, in elements) of a strided vector, for
// gathers and scatters. 32-bit while fifteen strides in bytes fit a signed
// 32-bit integer; else 64-bit, lanes 0..7 in lo and 8..15 in hi, formed from
// the full 64-bit stride. Formed once per call, used for every block.
struct stride16 {
  __m512i lo, hi;
  bool wide;
};
QVN_SIMD_INLINE stride16 make_stride16(int64_t inc) {
  const int64_t ainc = inc < 0 ? -inc : inc;
  stride16 s;
  s.wide = ainc * 4 > 143165576;
  if (!s.wide) {
    s.lo = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                              _mm512_set1_epi32(static_cast<int32_t>(inc)));
    s.hi = _mm512_setzero_si512();
  } else {
    const __m512i stride = _mm512_set1_epi64(inc);
    s.lo = _mm512_mullox_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), stride);
    s.hi = _mm512_mullox_epi64(_mm512_setr_epi64(8, 9, 10, 11, 12, 13, 14, 15), stride);
  }
  return s;
}

// Lane j from p[j*inc] for j < k (k at most 16), the other lanes 0; only the
// addressed elements are read.
QVN_SIMD_INLINE f32x16 gather16(const float* p, const stride16& s, int64_t k) {
  const __mmask16 mk = lead_mask16(k);
  if (!s.wide) return {_mm512_mask_i32gather_ps(_mm512_setzero_ps(), mk, s.lo, p, 4)};
  const __m256 lo =
      _mm512_mask_i64gather_ps(_mm256_setzero_ps(), static_cast<__mmask8>(mk), s.lo, p, 4);
  const __m256 hi =
      _mm512_mask_i64gather_ps(_mm256_setzero_ps(), static_cast<__mmask8>(mk >> 8), s.hi, p, 4);
  // Foundation-only join of the halves (the many-core target has no DQ).
  return {_mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(lo)),
                                              _mm256_castps_pd(hi), 1))};
}
QVN_SIMD_INLINE f32x16 gather16(const float* p, int64_t inc, int64_t k) {
  return gather16(p, make_stride16(inc), k);
}

// p[j*inc] := lane j for j < k (k at most 16); nothing else is written. The
// offsets must address distinct elements (inc != 0).
QVN_SIMD_INLINE void scatter16(float* p, const stride16& s, f32x16 v, int64_t k) {
  const __mmask16 mk = lead_mask16(k);
  if (!s.wide) {
    _mm512_mask_i32scatter_ps(p, mk, s.lo, v.v, 4);
    return;
  }
  _mm512_mask_i64scatter_ps(p, static_cast<__mmask8>(mk), s.lo, low_half(v.v), 4);
  _mm512_mask_i64scatter_ps(p, static_cast<__mmask8>(mk >> 8), s.hi, high_half(v.v), 4);
}
#endif

}  // namespace simd
QVN_TARGET_NS_END
