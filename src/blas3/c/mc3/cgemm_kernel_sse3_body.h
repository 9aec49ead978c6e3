// Pieces of the SSE3 single-complex micro-kernels shared by the mc3 kernels
// and the SSE4.1 mc row: the expansion of a B element into both halves of a
// register, the join of a direct and a crossed accumulator into two complex
// results, and the chain that the scalar edge kernels follow. Included by
// target files only: everything lands in the including target's namespace.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace csse3 {

// The 8-byte element at p in both halves (MOVDDUP).
QVN_SIMD_INLINE __m128 dup_elem(const float* p) {
  double d;
  __builtin_memcpy(&d, p, 8);
  return _mm_castpd_ps(_mm_movedup_pd(_mm_set_sd(d)));
}

// Copies `count` elements from src to dst, each stored twice (16 bytes).
QVN_SIMD_INLINE void expand(const float* src, int64_t count, float* dst) {
  for (int64_t e = 0; e < count; ++e) _mm_store_ps(dst + 4 * e, dup_elem(src + 2 * e));
}

// Real parts from the direct accumulator (lanes 0 - 1 and 2 - 3 by
// HSUBPS), imaginary parts from the crossed one (HADDPS): with Swapped the
// crossed sums come as (im of element 1, im of element 0), else in order.
template <bool Swapped>
QVN_SIMD_INLINE __m128 join(__m128 direct, __m128 crossed) {
  const __m128 re = _mm_hsub_ps(direct, direct), im = _mm_hadd_ps(crossed, crossed);
  if (Swapped) {
    const __m128 t = _mm_shuffle_ps(re, im, 0x14);  // re0 re1 im0 im1
    return _mm_shuffle_ps(t, t, 0xD8);              // re0 im0 re1 im1
  }
  const __m128 t = _mm_shuffle_ps(re, im, 0x44);  // re0 re1 im0 im1
  return _mm_shuffle_ps(t, t, 0xD8);
}

// One chain step of the edge kernels.
struct csum {
  float re, im;
};
QVN_SIMD_INLINE csum chain(csum s, const float* x, const float* y) {
  return {(s.re + x[0] * y[0]) - x[1] * y[1], (s.im + x[0] * y[1]) + x[1] * y[0]};
}

}  // namespace csse3
QVN_TARGET_NS_END
