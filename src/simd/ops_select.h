// Lane selection by an ordered comparison, for searches that keep a running
// maximum and where it was found (the pivot search of the small LU kernels).
//
//   select_gt(x, y, a, b)   per lane: a where x > y, else b; the comparison
//                           is ordered, so a NaN in x or y selects b
//
// Same rules as simd.h: per-target copies
// inside QVN_TARGET_NS, guarded by the compiler's ISA macro.
#pragma once

#include <immintrin.h>

#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace simd {

QVN_SIMD_INLINE f64x2 select_gt(f64x2 x, f64x2 y, f64x2 a, f64x2 b) {
  const __m128d m = _mm_cmpgt_pd(x.v, y.v);
  return {_mm_or_pd(_mm_and_pd(m, a.v), _mm_andnot_pd(m, b.v))};
}
QVN_SIMD_INLINE f32x4 select_gt(f32x4 x, f32x4 y, f32x4 a, f32x4 b) {
  const __m128 m = _mm_cmpgt_ps(x.v, y.v);
  return {_mm_or_ps(_mm_and_ps(m, a.v), _mm_andnot_ps(m, b.v))};
}
#ifdef __AVX__
QVN_SIMD_INLINE f64x4 select_gt(f64x4 x, f64x4 y, f64x4 a, f64x4 b) {
  return {_mm256_blendv_pd(b.v, a.v, _mm256_cmp_pd(x.v, y.v, _CMP_GT_OQ))};
}
QVN_SIMD_INLINE f32x8 select_gt(f32x8 x, f32x8 y, f32x8 a, f32x8 b) {
  return {_mm256_blendv_ps(b.v, a.v, _mm256_cmp_ps(x.v, y.v, _CMP_GT_OQ))};
}
#endif
#ifdef __AVX512F__
QVN_SIMD_INLINE f64x8 select_gt(f64x8 x, f64x8 y, f64x8 a, f64x8 b) {
  return {_mm512_mask_blend_pd(_mm512_cmp_pd_mask(x.v, y.v, _CMP_GT_OQ), b.v, a.v)};
}
QVN_SIMD_INLINE f32x16 select_gt(f32x16 x, f32x16 y, f32x16 a, f32x16 b) {
  return {_mm512_mask_blend_ps(_mm512_cmp_ps_mask(x.v, y.v, _CMP_GT_OQ), b.v, a.v)};
}
#endif

}  // namespace simd
QVN_TARGET_NS_END
