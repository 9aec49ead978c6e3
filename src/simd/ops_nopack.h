// SIMD operations of the unpacked level-3 kernels beyond simd.h: elements
// fetched with a stride, a fused multiply-add confined to the leading lanes,
// and horizontal sums in fixed bracketings kept in registers. Included after
// simd.h; opens the target's namespace itself, so each target gets its own
// copy (see simd.h).
#pragma once

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace simd {

// Lanes l = 0..3 from p[l*step], one load each (no element between them is
// touched).
QVN_SIMD_INLINE f64x4 load_step4(const double* p, int64_t step) {
  return {_mm256_setr_pd(p[0], p[step], p[2 * step], p[3 * step])};
}

// (v0 + v2) + (v1 + v3).
QVN_SIMD_INLINE double hsum_02_13(f64x4 v) {
  const __m128d s = _mm_add_pd(_mm256_castpd256_pd128(v.v), _mm256_extractf128_pd(v.v, 1));
  return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
}

// c + f*p[l] fused in the lanes l whose bit is set in `bits`; only those
// lanes of p are read, the other lanes of c are kept as they are.
QVN_SIMD_INLINE f64x4 fma_lanes(f64x4 f, const double* p, f64x4 c, unsigned bits) {
  const __m256i sel = _mm256_cmpgt_epi64(
      _mm256_and_si256(_mm256_set1_epi64x(bits), _mm256_setr_epi64x(1, 2, 4, 8)),
      _mm256_setzero_si256());
  const __m256d r = _mm256_fmadd_pd(f.v, _mm256_maskload_pd(p, sel), c.v);
  return {_mm256_blendv_pd(c.v, r, _mm256_castsi256_pd(sel))};
}

#ifdef __AVX512F__
QVN_SIMD_INLINE f64x8 fma_lanes(f64x8 f, const double* p, f64x8 c, unsigned bits) {
  const __mmask8 mk = static_cast<__mmask8>(bits);
  return {_mm512_mask3_fmadd_pd(f.v, _mm512_maskz_loadu_pd(mk, p), c.v, mk)};
}

// ((v0 + v4) + (v2 + v6)) + ((v1 + v5) + (v3 + v7)).
QVN_SIMD_INLINE double hsum_tree8(f64x8 v) {
  return hsum_02_13({_mm256_add_pd(_mm512_maskz_extractf64x4_pd(0xF, v.v, 0), _mm512_maskz_extractf64x4_pd(0xF, v.v, 1))});
}
// With w(q) = v(q) + v(q + 4): (w2 + w1) + (w3 + w0).
QVN_SIMD_INLINE double hsum_21_30(f64x8 v) {
  const __m256d w = _mm256_add_pd(_mm512_maskz_extractf64x4_pd(0xF, v.v, 0), _mm512_maskz_extractf64x4_pd(0xF, v.v, 1));
  const __m128d lo = _mm256_castpd256_pd128(w);
  const __m128d s = _mm_add_pd(_mm256_extractf128_pd(w, 1), _mm_shuffle_pd(lo, lo, 1));
  return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
}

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
