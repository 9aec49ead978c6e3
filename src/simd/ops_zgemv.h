// Complex-double helpers of the ZGEMV members, on top of simd.h and
// ops_complex.h (which has the complex products, dup_re/dup_im, flip_im).
//
// A complex double is a lane pair (real part in the even lane). The SSE
// members hold one element per f64x2, the AVX2 members two per f64x4 and the
// AVX-512 members four per f64x8. Like simd.h, everything lives in the
// per-target namespace; every operation is guarded by the ISA macro it needs.
// Only AVX-512F forms are used at 512 bits, so the many-core target can
// compile all of it.
#pragma once

#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace simd {

// One double, read by bytes: the buffered roads accept arrays that are not
// even 8-byte aligned, and a plain double load there is undefined behaviour.
QVN_SIMD_INLINE double ld1(const double* p) {
  double v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
QVN_SIMD_INLINE void st1(double* p, double v) { __builtin_memcpy(p, &v, sizeof v); }

// ---- 128-bit ---------------------------------------------------------------
QVN_SIMD_INLINE f64x2 pair(double lo, double hi) { return {_mm_setr_pd(lo, hi)}; }
QVN_SIMD_INLINE double lane0(f64x2 a) { return _mm_cvtsd_f64(a.v); }
QVN_SIMD_INLINE double lane1(f64x2 a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }
// One element loaded as two 8-byte halves (no alignment needed at all).
QVN_SIMD_INLINE f64x2 zload(const double* p) { return pair(ld1(p), ld1(p + 1)); }

// ---- 256-bit ---------------------------------------------------------------
#ifdef __AVX__
// Element lanes 0 and 1 of a 256-bit register.
QVN_SIMD_INLINE f64x2 elem0(f64x4 a) { return {_mm256_castpd256_pd128(a.v)}; }
QVN_SIMD_INLINE f64x2 elem1(f64x4 a) { return {_mm256_extractf128_pd(a.v, 1)}; }
#endif

// ---- 512-bit (AVX-512F only) -------------------------------------------------
#ifdef __AVX512F__
QVN_SIMD_INLINE f64x4 half0(f64x8 a) { return {_mm512_castpd512_pd256(a.v)}; }
QVN_SIMD_INLINE f64x4 half1(f64x8 a) { return {_mm512_extractf64x4_pd(a.v, 1)}; }
#endif

}  // namespace simd
QVN_TARGET_NS_END
