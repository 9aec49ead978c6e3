// What the avx CTRMM kernels share: the scalar complex steps used to form
// multipliers, the vector moves of B and the one vector product form. Only
// for files compiled for the avx target; everything sits in its namespace.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ctrmm_avx_detail {

struct cx {
  float re, im;
};
inline cx load(const float* p) { return {p[0], p[1]}; }
inline void store(float* p, cx v) { p[0] = v.re, p[1] = v.im; }
inline cx conj(cx v) {
  uint32_t u;
  std::memcpy(&u, &v.im, 4);
  u ^= 0x80000000u;
  std::memcpy(&v.im, &u, 4);
  return v;
}
inline cx add(cx p, cx q) { return {p.re + q.re, p.im + q.im}; }
// Four rounded products, one rounded difference and one rounded sum; the
// bits do not depend on the order of the factors.
inline cx cmul(cx p, cx q) { return {p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re}; }

enum op_kind { op_n, op_t, op_c };

// One triangle and op: which part of op(A) is inside, how its elements are
// read, and which column a unit diagonal with alpha one leaves unchanged.
template <bool Upper, int Op>
struct tri_case {
  static constexpr bool upper = Upper;
  static constexpr int op = Op;
  // op(A) upper triangular: A upper as stored, or A lower transposed.
  static constexpr bool op_upper = Upper == (Op == op_n);
  // The k of op(A)(k, j) inside the triangle, for result column j.
  static constexpr int lo(int j) { return op_upper ? 0 : j; }
  static constexpr int hi(int j, int n) { return op_upper ? j : n - 1; }
  static constexpr int kept(int n) { return op_upper ? 0 : n - 1; }
  // op(A)(k, j).
  static cx elem(const float* a, int64_t lda, int64_t k, int64_t j) {
    const int64_t r = Op == op_n ? k : j, c = Op == op_n ? j : k;
    const cx v = load(a + 2 * (r + c * lda));
    return Op == op_c ? conj(v) : v;
  }
};

// t*b for a multiplier given as its real and imaginary broadcasts.
template <class V>
QVN_SIMD_INLINE V cmul_bcast(V tre, V tim, V b) {
  return simd::addsub(simd::mul(tre, b), simd::mul(tim, simd::swap_pairs(b)));
}

// Moves of 4, 2 and 1 consecutive complex elements of a column; four are
// moved as two unaligned 128-bit halves.
struct io4 {
  using V = simd::f32x8;
  static QVN_SIMD_INLINE V load(const float* p) {
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4), 1)};
  }
  static QVN_SIMD_INLINE void store(float* p, V v) {
    _mm_storeu_ps(p, _mm256_castps256_ps128(v.v));
    _mm_storeu_ps(p + 4, _mm256_extractf128_ps(v.v, 1));
  }
  static QVN_SIMD_INLINE V bcast(float x) { return {_mm256_set1_ps(x)}; }
};
struct io2 {
  using V = simd::f32x4;
  static QVN_SIMD_INLINE V load(const float* p) { return {_mm_loadu_ps(p)}; }
  static QVN_SIMD_INLINE void store(float* p, V v) { _mm_storeu_ps(p, v.v); }
  static QVN_SIMD_INLINE V bcast(float x) { return {_mm_set1_ps(x)}; }
};
struct io1 {
  using V = simd::f32x4;
  static QVN_SIMD_INLINE V load(const float* p) { return simd::load_c1(p); }
  static QVN_SIMD_INLINE void store(float* p, V v) { simd::store_c1(p, v); }
  static QVN_SIMD_INLINE V bcast(float x) { return {_mm_set1_ps(x)}; }
};

}  // namespace ctrmm_avx_detail
QVN_TARGET_NS_END
