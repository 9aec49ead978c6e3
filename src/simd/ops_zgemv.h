// Complex-double operations for the ZGEMV members, on top of simd.h.
//
// A complex double is a lane pair (real part in the even lane). The SSE
// members hold one element per f64x2, the AVX2 members two per f64x4 and the
// AVX-512 members four per f64x8. Like simd.h, everything lives in the
// per-target namespace; every operation is guarded by the ISA macro it needs.
// Only AVX-512F forms are used at 512 bits, so the many-core target can
// compile all of it.
#pragma once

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
QVN_SIMD_INLINE f64x2 dup_re(f64x2 a) { return {_mm_unpacklo_pd(a.v, a.v)}; }
QVN_SIMD_INLINE f64x2 dup_im(f64x2 a) { return {_mm_unpackhi_pd(a.v, a.v)}; }
QVN_SIMD_INLINE f64x2 pair(double lo, double hi) { return {_mm_setr_pd(lo, hi)}; }
QVN_SIMD_INLINE double lane0(f64x2 a) { return _mm_cvtsd_f64(a.v); }
QVN_SIMD_INLINE double lane1(f64x2 a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }
// Flips the sign bit of the imaginary part (also of zeros, infinities, NaN).
QVN_SIMD_INLINE f64x2 conj(f64x2 a) {
  return {_mm_xor_pd(a.v, _mm_castsi128_pd(_mm_set_epi64x(INT64_MIN, 0)))};
}
// One element loaded as two 8-byte halves (no alignment needed at all).
QVN_SIMD_INLINE f64x2 zload(const double* p) { return pair(ld1(p), ld1(p + 1)); }
QVN_SIMD_INLINE void zstore(double* p, f64x2 a) {
  st1(p, lane0(a));
  st1(p + 1, lane1(a));
}

// ---- 256-bit ---------------------------------------------------------------
#ifdef __AVX__
QVN_SIMD_INLINE f64x4 dup_re(f64x4 a) { return {_mm256_movedup_pd(a.v)}; }
QVN_SIMD_INLINE f64x4 dup_im(f64x4 a) { return {_mm256_permute_pd(a.v, 0xF)}; }
QVN_SIMD_INLINE f64x4 conj(f64x4 a) {
  return {_mm256_xor_pd(a.v, _mm256_castsi256_pd(_mm256_setr_epi64x(0, INT64_MIN, 0, INT64_MIN)))};
}
// Element lanes 0 and 1 of a 256-bit register.
QVN_SIMD_INLINE f64x2 elem0(f64x4 a) { return {_mm256_castpd256_pd128(a.v)}; }
QVN_SIMD_INLINE f64x2 elem1(f64x4 a) { return {_mm256_extractf128_pd(a.v, 1)}; }
#endif

// ---- 512-bit (AVX-512F only) -------------------------------------------------
#ifdef __AVX512F__
// Unpacks rather than movedup/permute: GCC 12's forms of those pass an
// undefined register and warn about it.
QVN_SIMD_INLINE f64x8 dup_re(f64x8 a) { return {_mm512_unpacklo_pd(a.v, a.v)}; }
QVN_SIMD_INLINE f64x8 dup_im(f64x8 a) { return {_mm512_unpackhi_pd(a.v, a.v)}; }
QVN_SIMD_INLINE f64x8 conj(f64x8 a) {
  const __m512i m = _mm512_set_epi64(INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0);
  return {_mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a.v), m))};
}
QVN_SIMD_INLINE f64x4 half0(f64x8 a) { return {_mm512_castpd512_pd256(a.v)}; }
QVN_SIMD_INLINE f64x4 half1(f64x8 a) { return {_mm512_extractf64x4_pd(a.v, 1)}; }
// Adds b only in the lanes of the k leading doubles; the others keep a (a
// zero-filled inactive term must not turn a -0.0 lane sum into +0.0).
QVN_SIMD_INLINE f64x8 add_lead(f64x8 a, f64x8 b, int64_t k) {
  return {_mm512_mask_add_pd(a.v, lead_mask8(k), a.v, b.v)};
}
#endif

// ---- width-generic complex arithmetic ----------------------------------------

// Separately rounded product a*b: (ar*br - ai*bi, ar*bi + ai*br).
template <class V>
QVN_SIMD_INLINE V cmul_sep(V a, V b) {
  return addsub(mul(dup_re(a), b), mul(dup_im(a), swap_pairs(b)));
}

#ifdef __FMA__
// Split product u*v: (fma(ur, vr, -rnd(ui*vi)), fma(ur, vi, rnd(ui*vr))).
template <class V>
QVN_SIMD_INLINE V cmul_split(V u, V v) {
  return fmaddsub(dup_re(u), v, mul(dup_im(u), swap_pairs(v)));
}
#endif

}  // namespace simd
QVN_TARGET_NS_END
