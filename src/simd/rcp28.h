// The reciprocal and reciprocal-square-root seeds of the many-core
// (avx512_tkr) target.
//
// That processor's kernels start every quotient (and square root) from a
// 28-bit approximation (AVX-512 ER). Processors without ER must still run, and test,
// the avx512_tkr code, and the results must not depend on which processor ran
// them, so the seed is defined as the correctly rounded reciprocal: the one
// value every 28-bit approximation is allowed to be, and one that plain
// AVX-512F (or SSE2 for the scalar form) computes exactly.
//
// Every avx512_tkr kernel of the library takes its seed from here and from
// nowhere else. Include only from files compiled for a CPU target: the
// functions live in the target's namespace like the rest of the SIMD layer.
#pragma once

#include <immintrin.h>

#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace simd {

// Scalar seeds: 1/d rounded to nearest.
inline __attribute__((always_inline)) double rcp28(double d) { return 1.0 / d; }
inline __attribute__((always_inline)) float rcp28(float d) { return 1.0f / d; }
// 1/sqrt(x) for x > 0, from double precision (within half an ulp plus 2^-50
// of the exact value, well inside the approximation's bound).
inline __attribute__((always_inline)) float rsqrt28(float x) {
  return static_cast<float>(1.0 / __builtin_sqrt(static_cast<double>(x)));
}

#ifdef __AVX512F__
// Vector seeds, every lane as the scalar seed.
inline __attribute__((always_inline)) __m512d rcp28(__m512d d) {
  return _mm512_div_pd(_mm512_set1_pd(1.0), d);
}
inline __attribute__((always_inline)) __m512 rcp28(__m512 d) {
  return _mm512_div_ps(_mm512_set1_ps(1.0f), d);
}
#endif

}  // namespace simd
QVN_TARGET_NS_END
