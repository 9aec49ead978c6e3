// Joining and splitting 256-bit vectors by their 128-bit halves, for
// kernels that gather a wide vector from two narrow ones (four complex
// singles from four strided places, two at a time), and the scheduling
// fence of simd.h for one or two vectors.
//
//   join_halves(lo, hi)   f32x8 (f64x4) with lo in the low 128 bits and hi
//                         in the high
//   low_half(v), high_half(v)   the low or high 128 bits of an f32x8 (f64x4)
//   keep_fenced(a), keep_fenced(a, b)   as keep_fenced(a, b, c, d): the
//         vectors in registers, no load or store moved across; computes
//         nothing and changes no bits
//   opaque(p, s)   a pointer and an integer passed through an empty
//         statement: code after it cannot see how they were formed. For a
//         few reads made once per trip of a loop at addresses p + l*s: the
//         compiler then forms them from p and s there, instead of carrying
//         every address as its own induction variable across the loop (and
//         spilling them).
//
// Same rules as simd.h: per-target copies inside QVN_TARGET_NS, guarded by
// the compiler's ISA macro.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace simd {

template <class V>
QVN_SIMD_INLINE void keep_fenced(V& a) {
  __asm__ volatile("" : "+x"(a.v) : : "memory");
}
template <class V>
QVN_SIMD_INLINE void keep_fenced(V& a, V& b) {
  __asm__ volatile("" : "+x"(a.v), "+x"(b.v) : : "memory");
}

template <class P>
QVN_SIMD_INLINE void opaque(P*& p, int64_t& s) {
  __asm__("" : "+r"(p), "+r"(s));
}

#ifdef __AVX__
QVN_SIMD_INLINE f32x8 join_halves(f32x4 lo, f32x4 hi) {
  return {_mm256_insertf128_ps(_mm256_castps128_ps256(lo.v), hi.v, 1)};
}
QVN_SIMD_INLINE f32x4 low_half(f32x8 v) { return {_mm256_castps256_ps128(v.v)}; }
QVN_SIMD_INLINE f32x4 high_half(f32x8 v) { return {_mm256_extractf128_ps(v.v, 1)}; }
QVN_SIMD_INLINE f64x4 join_halves(f64x2 lo, f64x2 hi) {
  return {_mm256_insertf128_pd(_mm256_castpd128_pd256(lo.v), hi.v, 1)};
}
QVN_SIMD_INLINE f64x2 low_half(f64x4 v) { return {_mm256_castpd256_pd128(v.v)}; }
QVN_SIMD_INLINE f64x2 high_half(f64x4 v) { return {_mm256_extractf128_pd(v.v, 1)}; }
#endif

}  // namespace simd
QVN_TARGET_NS_END
