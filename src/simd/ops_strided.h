// SIMD operations of the unpacked level-3 kernels beyond simd.h: elements
// fetched with a stride, and a fused multiply-add confined to the leading
// lanes. Included after simd.h; opens the target's namespace itself, so each
// target gets its own copy (see simd.h).
#pragma once

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace simd {

// Lanes l = 0..3 from p[l*step], one load each (no element between them is
// touched).
QVN_SIMD_INLINE f64x4 load_step4(const double* p, int64_t step) {
  return {_mm256_setr_pd(p[0], p[step], p[2 * step], p[3 * step])};
}

#ifdef __AVX512F__
// Lanes l < k from p[l*step] by one gather (offsets in 64 bits, so any
// stride serves); the other lanes are +0.0 and read nothing.
QVN_SIMD_INLINE f64x8 gather_step8(const double* p, int64_t step, int64_t k) {
  const __m512i idx = _mm512_setr_epi64(0, step, 2 * step, 3 * step, 4 * step, 5 * step,
                                        6 * step, 7 * step);
  return {_mm512_mask_i64gather_pd(_mm512_setzero_pd(), lead_mask8(k), idx, p, 8)};
}
// a*b + c fused in the k leading lanes; the other lanes keep c as it is.
QVN_SIMD_INLINE f64x8 fma_lead(f64x8 a, f64x8 b, f64x8 c, int64_t k) {
  return {_mm512_mask3_fmadd_pd(a.v, b.v, c.v, lead_mask8(k))};
}
#endif

}  // namespace simd
QVN_TARGET_NS_END
