// Complex-arithmetic operations on top of simd.h, for kernels on interleaved
// complex data (real parts in the even lanes, imaginary parts in the odd).
//
//   dup_re(v)   each element's real part in both of its lanes
//   dup_im(v)   each element's imaginary part in both of its lanes
//   flip_im(v)  the sign bit of every odd lane flipped (conjugation; exact)
//   flip_signs(v, m)  v with its sign bits flipped where m has them set (m
//               +0 or -0 in each lane: a negation chosen at run time; exact)
//   cmul_sep(u, v)    (ur*vr - ui*vi, ur*vi + ui*vr), every product and sum
//                     rounded on its own
//   load_c1(p), load_c2(p, q)   one complex single (8 bytes, any address) into
//                     the low half (the rest 0), or two from p and q
//   store_c1(p, v), store_c2(p, q, v)   the low half to p (and the high to q)
//   cmul_split(u, v)  u split: (fma(ur, vr, -rnd(ui*vi)), fma(ur, vi,
//                     rnd(ui*vr))); has_fma targets only
//   broadcast_c<V>(p) the complex single at p (8 bytes, any address) in
//                     every element of V (f32x4, f32x8, f32x16)
//   load_cn<V>(p, c), store_cn(p, v, c)   the first c complex singles at p,
//                     0 < c < V::lanes / 2 (so c = 1 for f32x4), the other
//                     lanes 0; nothing past them read or written. 32-, 16-
//                     and 8-byte moves, never the masked moves (slow on some
//                     processors, and a masked load is not served from a
//                     pending store); with c a constant the choice folds away
//
// Same rules as simd.h: per-target copies inside QVN_TARGET_NS, each
// operation guarded by the compiler's ISA macro, fusion only where written.
#pragma once

#include <immintrin.h>

#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace simd {

QVN_SIMD_INLINE f32x4 flip_signs(f32x4 a, f32x4 m) { return {_mm_xor_ps(a.v, m.v)}; }
QVN_SIMD_INLINE f64x2 flip_signs(f64x2 a, f64x2 m) { return {_mm_xor_pd(a.v, m.v)}; }
#ifdef __AVX__
QVN_SIMD_INLINE f32x8 flip_signs(f32x8 a, f32x8 m) { return {_mm256_xor_ps(a.v, m.v)}; }
QVN_SIMD_INLINE f64x4 flip_signs(f64x4 a, f64x4 m) { return {_mm256_xor_pd(a.v, m.v)}; }
#endif

#ifdef __SSE3__
QVN_SIMD_INLINE f32x4 dup_re(f32x4 a) { return {_mm_moveldup_ps(a.v)}; }
QVN_SIMD_INLINE f32x4 dup_im(f32x4 a) { return {_mm_movehdup_ps(a.v)}; }
#else
QVN_SIMD_INLINE f32x4 dup_re(f32x4 a) { return {_mm_shuffle_ps(a.v, a.v, 0xA0)}; }
QVN_SIMD_INLINE f32x4 dup_im(f32x4 a) { return {_mm_shuffle_ps(a.v, a.v, 0xF5)}; }
#endif
QVN_SIMD_INLINE f64x2 dup_re(f64x2 a) { return {_mm_unpacklo_pd(a.v, a.v)}; }
QVN_SIMD_INLINE f64x2 dup_im(f64x2 a) { return {_mm_unpackhi_pd(a.v, a.v)}; }
QVN_SIMD_INLINE f32x4 flip_im(f32x4 a) {
  return {_mm_xor_ps(a.v, _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, 0, INT32_MIN)))};
}
QVN_SIMD_INLINE f64x2 flip_im(f64x2 a) {
  return {_mm_xor_pd(a.v, _mm_castsi128_pd(_mm_set_epi64x(INT64_MIN, 0)))};
}

// Complex singles are only 4-byte aligned: 8-byte moves go through memcpy,
// which the compiler turns into the same movsd/movhps instructions.
QVN_SIMD_INLINE f32x4 load_c1(const float* p) {
  double d;
  __builtin_memcpy(&d, p, 8);
  return {_mm_castpd_ps(_mm_set_sd(d))};
}
QVN_SIMD_INLINE f32x4 load_c2(const float* p, const float* q) {
  double d0, d1;
  __builtin_memcpy(&d0, p, 8);
  __builtin_memcpy(&d1, q, 8);
  return {_mm_castpd_ps(_mm_setr_pd(d0, d1))};
}
QVN_SIMD_INLINE void store_c1(float* p, f32x4 v) {
  const double d = _mm_cvtsd_f64(_mm_castps_pd(v.v));
  __builtin_memcpy(p, &d, 8);
}
QVN_SIMD_INLINE void store_c2(float* p, float* q, f32x4 v) {
  const __m128d w = _mm_castps_pd(v.v);
  const double d0 = _mm_cvtsd_f64(w), d1 = _mm_cvtsd_f64(_mm_unpackhi_pd(w, w));
  __builtin_memcpy(p, &d0, 8);
  __builtin_memcpy(q, &d1, 8);
}

#ifdef __AVX__
QVN_SIMD_INLINE f32x8 dup_re(f32x8 a) { return {_mm256_moveldup_ps(a.v)}; }
QVN_SIMD_INLINE f32x8 dup_im(f32x8 a) { return {_mm256_movehdup_ps(a.v)}; }
QVN_SIMD_INLINE f64x4 dup_re(f64x4 a) { return {_mm256_movedup_pd(a.v)}; }
QVN_SIMD_INLINE f64x4 dup_im(f64x4 a) { return {_mm256_permute_pd(a.v, 0xF)}; }
QVN_SIMD_INLINE f32x8 flip_im(f32x8 a) {
  return {_mm256_xor_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi64x(INT64_MIN)))};
}
QVN_SIMD_INLINE f64x4 flip_im(f64x4 a) {
  return {_mm256_xor_pd(a.v, _mm256_castsi256_pd(_mm256_setr_epi64x(0, INT64_MIN, 0, INT64_MIN)))};
}
#endif

#ifdef __AVX512F__
// Zero-masked forms with a full mask: the same instructions, without the
// undefined pass-through operand that the plain intrinsics carry.
QVN_SIMD_INLINE f32x16 dup_re(f32x16 a) { return {_mm512_maskz_moveldup_ps(0xFFFF, a.v)}; }
QVN_SIMD_INLINE f32x16 dup_im(f32x16 a) { return {_mm512_maskz_movehdup_ps(0xFFFF, a.v)}; }
QVN_SIMD_INLINE f64x8 dup_re(f64x8 a) { return {_mm512_maskz_movedup_pd(0xFF, a.v)}; }
QVN_SIMD_INLINE f64x8 dup_im(f64x8 a) { return {_mm512_permute_pd(a.v, 0xFF)}; }
// A 32-bit integer exclusive or: AVX-512F alone has no floating-point one.
QVN_SIMD_INLINE f32x16 flip_im(f32x16 a) {
  return {_mm512_castsi512_ps(
      _mm512_xor_epi32(_mm512_castps_si512(a.v), _mm512_set1_epi64(INT64_MIN)))};
}
QVN_SIMD_INLINE f64x8 flip_im(f64x8 a) {
  const __m512i s = _mm512_setr_epi64(0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN);
  return {_mm512_castsi512_pd(_mm512_xor_epi32(_mm512_castpd_si512(a.v), s))};
}
// acc + b in the lanes of mask k (one bit per lane); the other lanes keep acc.
QVN_SIMD_INLINE f32x16 add_masked(f32x16 acc, f32x16 b, __mmask16 k) {
  return {_mm512_mask_add_ps(acc.v, k, acc.v, b.v)};
}
QVN_SIMD_INLINE f64x8 add_masked(f64x8 acc, f64x8 b, __mmask8 k) {
  return {_mm512_mask_add_pd(acc.v, k, acc.v, b.v)};
}
#endif

template <class V> V broadcast_c(const float* p);
// One 8-byte move broadcast as a double: movddup / vbroadcastsd.
template <>
QVN_SIMD_INLINE f32x4 broadcast_c<f32x4>(const float* p) {
  double d;
  __builtin_memcpy(&d, p, 8);
  return {_mm_castpd_ps(_mm_set1_pd(d))};
}
#ifdef __AVX__
template <>
QVN_SIMD_INLINE f32x8 broadcast_c<f32x8>(const float* p) {
  double d;
  __builtin_memcpy(&d, p, 8);
  return {_mm256_castpd_ps(_mm256_set1_pd(d))};
}
#endif
#ifdef __AVX512F__
template <>
QVN_SIMD_INLINE f32x16 broadcast_c<f32x16>(const float* p) {
  double d;
  __builtin_memcpy(&d, p, 8);
  return {_mm512_castpd_ps(_mm512_set1_pd(d))};
}
#endif

template <class V> V load_cn(const float* p, int64_t c);
template <>
QVN_SIMD_INLINE f32x4 load_cn<f32x4>(const float* p, int64_t) { return load_c1(p); }
QVN_SIMD_INLINE void store_cn(float* p, f32x4 v, int64_t) { store_c1(p, v); }
#ifdef __AVX__
template <>
QVN_SIMD_INLINE f32x8 load_cn<f32x8>(const float* p, int64_t c) {
  if (c == 1) return {_mm256_zextps128_ps256(load_c1(p).v)};
  const __m256 lo = _mm256_zextps128_ps256(_mm_loadu_ps(p));
  if (c == 2) return {lo};
  return {_mm256_insertf128_ps(lo, load_c1(p + 4).v, 1)};
}
QVN_SIMD_INLINE void store_cn(float* p, f32x8 v, int64_t c) {
  const __m128 lo = _mm256_castps256_ps128(v.v);
  if (c == 1) return store_c1(p, {lo});
  _mm_storeu_ps(p, lo);
  if (c == 3) store_c1(p + 4, {_mm256_extractf128_ps(v.v, 1)});
}
#endif
#ifdef __AVX512F__
template <>
QVN_SIMD_INLINE f32x16 load_cn<f32x16>(const float* p, int64_t c) {
  if (c < 4) return {join_halves(load_cn<f32x8>(p, c).v, _mm256_setzero_ps())};
  const __m256 lo = _mm256_loadu_ps(p);
  return {join_halves(lo, c == 4 ? _mm256_setzero_ps() : load_cn<f32x8>(p + 8, c - 4).v)};
}
QVN_SIMD_INLINE void store_cn(float* p, f32x16 v, int64_t c) {
  const __m256 lo = low_half(v.v);
  if (c < 4) return store_cn(p, f32x8{lo}, c);
  _mm256_storeu_ps(p, lo);
  if (c > 4) store_cn(p + 8, f32x8{high_half(v.v)}, c - 4);
}
#endif

template <class V>
QVN_SIMD_INLINE V cmul_sep(V u, V v) {
  return addsub(mul(dup_re(u), v), mul(dup_im(u), swap_pairs(v)));
}
#ifdef __FMA__
template <class V>
QVN_SIMD_INLINE V cmul_split(V u, V v) {
  return fmaddsub(dup_re(u), v, mul(dup_im(u), swap_pairs(v)));
}
#endif

}  // namespace simd
QVN_TARGET_NS_END
