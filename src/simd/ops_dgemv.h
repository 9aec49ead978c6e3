// SIMD operations the GEMV kernels need beyond simd.h. Included after
// simd.h, inside nothing: it opens the target's namespace itself, so each
// target gets its own copy (see simd.h).
#pragma once

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace simd {

// Two 8-byte halves into one 128-bit vector: loads no 16-byte unit, so a
// column 8 bytes off a 16-byte boundary is read with no unaligned access.
QVN_SIMD_INLINE f64x2 load_halves(const double* p) {
  return {_mm_loadh_pd(_mm_load_sd(p), p + 1)};
}

#ifdef __AVX512F__
// a*b + c fused in the k leading lanes, the other lanes of c kept as they
// are (no zero product is added to them, so a -0.0 partial sum stays -0.0).
// a and b are read only in those k lanes.
QVN_SIMD_INLINE f64x8 fma_lead(const double* a, const double* b, f64x8 c, int64_t k) {
  const __mmask8 mk = lead_mask8(k);
  return {_mm512_mask3_fmadd_pd(_mm512_maskz_loadu_pd(mk, a), _mm512_maskz_loadu_pd(mk, b), c.v, mk)};
}
#endif

}  // namespace simd
QVN_TARGET_NS_END
