// Operations of the SIMD layer that the AXPY, rotation, norm and index-search
// kernels need beyond simd.h: ordered comparisons as lane bitmasks, the
// maximum that keeps the running value on ties and NaNs, even/odd lane
// duplication for complex data, and widening loads of floats to doubles.
// Same rules as simd.h: one copy per target, guarded by ISA macros.
#pragma once

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace simd {

// Bit j set when lane j of a <= b holds (ordered: false when either is NaN).
QVN_SIMD_INLINE uint32_t le_bits(f32x4 a, f32x4 b) { return uint32_t(_mm_movemask_ps(_mm_cmple_ps(a.v, b.v))); }
QVN_SIMD_INLINE uint32_t le_bits(f64x2 a, f64x2 b) { return uint32_t(_mm_movemask_pd(_mm_cmple_pd(a.v, b.v))); }
// a > m ? a : m per lane: ties and NaN elements keep m.
QVN_SIMD_INLINE f32x4 raise(f32x4 a, f32x4 m) { return {_mm_max_ps(a.v, m.v)}; }
QVN_SIMD_INLINE f64x2 raise(f64x2 a, f64x2 m) { return {_mm_max_pd(a.v, m.v)}; }
// Even lanes from e, odd lanes from o.
QVN_SIMD_INLINE f32x4 blend_even_odd(f32x4 e, f32x4 o) {
  __m128 m = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
  return {_mm_or_ps(_mm_and_ps(m, e.v), _mm_andnot_ps(m, o.v))};
}
QVN_SIMD_INLINE f64x2 blend_even_odd(f64x2 e, f64x2 o) { return {_mm_move_sd(o.v, e.v)}; }
// V::lanes floats from p, each converted (exactly) to double.
template <class V> V load_widen(const float* p);
template <>
QVN_SIMD_INLINE f64x2 load_widen<f64x2>(const float* p) {
  // an 8-byte integer move: the two floats need only their own alignment
  return {_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))};
}

#ifdef __AVX__
QVN_SIMD_INLINE uint32_t le_bits(f32x8 a, f32x8 b) {
  return uint32_t(_mm256_movemask_ps(_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)));
}
QVN_SIMD_INLINE uint32_t le_bits(f64x4 a, f64x4 b) {
  return uint32_t(_mm256_movemask_pd(_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)));
}
QVN_SIMD_INLINE f32x8 raise(f32x8 a, f32x8 m) { return {_mm256_max_ps(a.v, m.v)}; }
QVN_SIMD_INLINE f64x4 raise(f64x4 a, f64x4 m) { return {_mm256_max_pd(a.v, m.v)}; }
template <>
QVN_SIMD_INLINE f64x4 load_widen<f64x4>(const float* p) { return {_mm256_cvtps_pd(_mm_loadu_ps(p))}; }
#endif

#ifdef __AVX512F__
QVN_SIMD_INLINE uint32_t le_bits(f32x16 a, f32x16 b) {
  return uint32_t(_mm512_cmp_ps_mask(a.v, b.v, _CMP_LE_OQ));
}
QVN_SIMD_INLINE uint32_t le_bits(f64x8 a, f64x8 b) {
  return uint32_t(_mm512_cmp_pd_mask(a.v, b.v, _CMP_LE_OQ));
}
QVN_SIMD_INLINE f32x16 raise(f32x16 a, f32x16 m) { return {_mm512_max_ps(a.v, m.v)}; }
QVN_SIMD_INLINE f64x8 raise(f64x8 a, f64x8 m) { return {_mm512_max_pd(a.v, m.v)}; }
template <>
QVN_SIMD_INLINE f64x8 load_widen<f64x8>(const float* p) { return {_mm512_cvtps_pd(_mm256_loadu_ps(p))}; }
#endif

}  // namespace simd
QVN_TARGET_NS_END
