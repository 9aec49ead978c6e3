// The left-side rotation-sequence kernels, one template for every member:
// a member is run<plan> under a plan that fixes the precision, the pivot,
// the direction, the vector width of its passes and the rounding pattern of
// each part of the matrix.
//
// Rounding patterns, for x' = c*x + s*y and y' = c*y - s*x (rd: one rounding
// to the element type, fma: a*b + d rounded once):
//   sep     x' = rd(rd(c*x) + rd(s*y)),  y' = rd(rd(c*y) - rd(s*x))
//   pat_c   x' = fma(c, x, rd(s*y)),     y' = fma(c, y, -rd(s*x))
//   pat_s   x' = fma(s, y, rd(c*x)),     y' = fma(c, y, -rd(s*x))
//   pat_d   x' = fma(c, x, rd(s*y)),     y' = fma(-s, x, rd(c*y))
//
// The columns of a column-major matrix are independent while the rotations
// of one column form a chain, so every member splits the columns, left to
// right, into units and carries each unit through the whole sequence before
// the next one (one pass over A per call):
//   1. groups of four columns (G = n / 4): passes of `lanes` groups while
//      that many are left, lane l of a pass holding group l and the four
//      sub-columns taken one after the other (so the lanes of one vector lie
//      four columns apart); of the R groups left, a masked pass when R >=
//      mask_min (members with lane masks), otherwise one scalar unit each;
//   2. the n mod 4 tail columns, by the plan's tail form.
// Vector passes read both rows of a pair from A and write both back at every
// rotation. Scalar units of pivot V keep the moving element of each column
// in a register (the element the next rotation combines with a fresh one),
// so every element is read and written once; pivots T and B go through
// memory. The bits of a column depend only on its data, C, S, the direction
// and the pattern of the unit it falls in.
//
// Vector lanes are filled and emptied one element at a time, or by masked
// gathers and scatters on the AVX-512 members: no element outside rows
// 1..m of columns 1..n is read or written, and no alignment is needed.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "lapack/rotations/rotations.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace lasr {

enum pivot_t { piv_v, piv_t, piv_b };
enum direct_t { dir_f, dir_b };

// Tail forms for the last r = n mod 4 columns.
enum tail_t {
  tail_singles,        // each column alone, scalar
  tail_pair_single,    // a scalar pair when r >= 2, then the last column when r is odd
  tail_vpair_single,   // a two-lane pair (adjacent columns) when r >= 2, then a scalar column
  tail_masked_all,     // one masked pass whose lanes are the r columns
  tail_pair_msingle,   // a scalar pair, then the last column as a one-lane masked pass
  tail_mpair_msingle,  // a one-lane masked pass of the pair, then one of the last column
};

// ---- arithmetic on scalars (vectors take the SIMD layer's by lookup) -------
QVN_SIMD_INLINE float add(float a, float b) { return a + b; }
QVN_SIMD_INLINE double add(double a, double b) { return a + b; }
QVN_SIMD_INLINE float sub(float a, float b) { return a - b; }
QVN_SIMD_INLINE double sub(double a, double b) { return a - b; }
QVN_SIMD_INLINE float mul(float a, float b) { return a * b; }
QVN_SIMD_INLINE double mul(double a, double b) { return a * b; }
#ifdef __FMA__
// The builtin keeps a scalar in its register (no lane inserts in the
// rotation chain); with FMA enabled it is one fused instruction. a*b - c is
// a*b + (-c) exactly.
QVN_SIMD_INLINE float fma(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
QVN_SIMD_INLINE double fma(double a, double b, double c) { return __builtin_fma(a, b, c); }
QVN_SIMD_INLINE float fms(float a, float b, float c) { return __builtin_fmaf(a, b, -c); }
QVN_SIMD_INLINE double fms(double a, double b, double c) { return __builtin_fma(a, b, -c); }
#endif
using simd::add;
using simd::fma;
using simd::fms;
using simd::mul;
using simd::sub;

struct sep {
  template <class X>
  static QVN_SIMD_INLINE X xn(X c, X s, X x, X y) {
    return add(mul(c, x), mul(s, y));
  }
  template <class X>
  static QVN_SIMD_INLINE X yn(X c, X s, X x, X y) {
    return sub(mul(c, y), mul(s, x));
  }
};
struct pat_c {
  template <class X>
  static QVN_SIMD_INLINE X xn(X c, X s, X x, X y) {
    return fma(c, x, mul(s, y));
  }
  template <class X>
  static QVN_SIMD_INLINE X yn(X c, X s, X x, X y) {
    return fms(c, y, mul(s, x));
  }
};
struct pat_s {
  template <class X>
  static QVN_SIMD_INLINE X xn(X c, X s, X x, X y) {
    return fma(s, y, mul(c, x));
  }
  template <class X>
  static QVN_SIMD_INLINE X yn(X c, X s, X x, X y) {
    return fms(c, y, mul(s, x));
  }
};
// Scalar only: -s is exact, so fma(-s, x, rd(c*y)) is c*y - s*x rounded once
// after the cosine product.
struct pat_d {
  template <class X>
  static QVN_SIMD_INLINE X xn(X c, X s, X x, X y) {
    return fma(c, x, mul(s, y));
  }
  template <class X>
  static QVN_SIMD_INLINE X yn(X c, X s, X x, X y) {
    return fma(-s, x, mul(c, y));
  }
};

// ---- lane access ---------------------------------------------------------
// lanes_io<V>: a vector of full lanes, each filled by one element load and
// emptied by one element store, lane l at p + l * step.
template <class V>
struct lanes_io;

template <>
struct lanes_io<simd::f64x2> {
  int64_t step;
  lanes_io(int64_t st, int64_t) : step(st) {}
  QVN_SIMD_INLINE simd::f64x2 load(const double* p) const {
    return {_mm_loadh_pd(_mm_load_sd(p), p + step)};
  }
  QVN_SIMD_INLINE void store(double* p, simd::f64x2 v) const {
    _mm_store_sd(p, v.v);
    _mm_storeh_pd(p + step, v.v);
  }
};
template <>
struct lanes_io<simd::f32x4> {
  int64_t step;
  lanes_io(int64_t st, int64_t) : step(st) {}
  QVN_SIMD_INLINE simd::f32x4 load(const float* p) const {
    return {_mm_setr_ps(p[0], p[step], p[2 * step], p[3 * step])};
  }
  QVN_SIMD_INLINE void store(float* p, simd::f32x4 v) const {
#ifdef __SSE4_1__
    // Element extracts give the lanes' bits as integers; memcpy stores them
    // as the floats they are (an int store would escape alias analysis).
    const int e1 = _mm_extract_ps(v.v, 1), e2 = _mm_extract_ps(v.v, 2), e3 = _mm_extract_ps(v.v, 3);
    _mm_store_ss(p, v.v);
    __builtin_memcpy(p + step, &e1, sizeof e1);
    __builtin_memcpy(p + 2 * step, &e2, sizeof e2);
    __builtin_memcpy(p + 3 * step, &e3, sizeof e3);
#else
    alignas(16) float t[4];
    _mm_store_ps(t, v.v);
    p[0] = t[0], p[step] = t[1], p[2 * step] = t[2], p[3 * step] = t[3];
#endif
  }
};
#ifdef __AVX__
template <>
struct lanes_io<simd::f64x4> {
  int64_t step;
  lanes_io(int64_t st, int64_t) : step(st) {}
  QVN_SIMD_INLINE simd::f64x4 load(const double* p) const {
    const __m128d lo = _mm_loadh_pd(_mm_load_sd(p), p + step);
    const __m128d hi = _mm_loadh_pd(_mm_load_sd(p + 2 * step), p + 3 * step);
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1)};
  }
  QVN_SIMD_INLINE void store(double* p, simd::f64x4 v) const {
    const __m128d lo = _mm256_castpd256_pd128(v.v), hi = _mm256_extractf128_pd(v.v, 1);
    _mm_store_sd(p, lo);
    _mm_storeh_pd(p + step, lo);
    _mm_store_sd(p + 2 * step, hi);
    _mm_storeh_pd(p + 3 * step, hi);
  }
};
template <>
struct lanes_io<simd::f32x8> {
  int64_t step;
  lanes_io(int64_t st, int64_t) : step(st) {}
  QVN_SIMD_INLINE simd::f32x8 load(const float* p) const {
    const int64_t s = step;
    return {_mm256_setr_ps(p[0], p[s], p[2 * s], p[3 * s], p[4 * s], p[5 * s], p[6 * s], p[7 * s])};
  }
  QVN_SIMD_INLINE void store(float* p, simd::f32x8 v) const {
    alignas(32) float t[8];
    _mm256_store_ps(t, v.v);
    for (int l = 0; l < 8; ++l) p[l * step] = t[l];
  }
};
#endif

#ifdef __AVX512F__
// Masked gathers and scatters: lane l at byte offset l * 8 * step, lanes
// u and beyond neither read nor written. Offsets are 64-bit.
template <>
struct lanes_io<simd::f64x8> {
  __m512i off;
  __mmask8 mask;
  lanes_io(int64_t st, int64_t u) {
    const int64_t b = st * 8;
    off = _mm512_setr_epi64(0, b, 2 * b, 3 * b, 4 * b, 5 * b, 6 * b, 7 * b);
    mask = static_cast<__mmask8>((1u << u) - 1u);
  }
  QVN_SIMD_INLINE simd::f64x8 load(const double* p) const {
    return {_mm512_mask_i64gather_pd(_mm512_setzero_pd(), mask, off, p, 1)};
  }
  QVN_SIMD_INLINE void store(double* p, simd::f64x8 v) const {
    _mm512_mask_i64scatter_pd(p, mask, off, v.v, 1);
  }
};
// Sixteen floats: 32-bit offsets while fifteen strides fit in them,
// otherwise two halves of eight lanes with 64-bit offsets.
template <>
struct lanes_io<simd::f32x16> {
  __m512i off_lo, off_hi;  // off_lo: the 32-bit offsets, or lanes 0-7 as 64-bit
  __mmask16 mask;
  bool narrow;
  lanes_io(int64_t st, int64_t u) {
    const int64_t b = st * 4;
    mask = static_cast<__mmask16>((1u << u) - 1u);
    narrow = b <= INT32_MAX / 15;
    if (narrow) {
      const int32_t w = static_cast<int32_t>(b);
      off_lo = _mm512_mullo_epi32(
          _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
          _mm512_set1_epi32(w));
      off_hi = off_lo;
    } else {
      off_lo = _mm512_setr_epi64(0, b, 2 * b, 3 * b, 4 * b, 5 * b, 6 * b, 7 * b);
      off_hi = _mm512_setr_epi64(8 * b, 9 * b, 10 * b, 11 * b, 12 * b, 13 * b, 14 * b, 15 * b);
    }
  }
  QVN_SIMD_INLINE simd::f32x16 load(const float* p) const {
    if (narrow) return {_mm512_mask_i32gather_ps(_mm512_setzero_ps(), mask, off_lo, p, 1)};
    const __m256 lo =
        _mm512_mask_i64gather_ps(_mm256_setzero_ps(), static_cast<__mmask8>(mask), off_lo, p, 1);
    const __m256 hi = _mm512_mask_i64gather_ps(_mm256_setzero_ps(),
                                               static_cast<__mmask8>(mask >> 8), off_hi, p, 1);
    return {_mm512_castpd_ps(
        _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(lo)), _mm256_castps_pd(hi), 1))};
  }
  QVN_SIMD_INLINE void store(float* p, simd::f32x16 v) const {
    if (narrow) {
      _mm512_mask_i32scatter_ps(p, mask, off_lo, v.v, 1);
      return;
    }
    const __m256 lo = _mm512_castps512_ps256(v.v);
    const __m256 hi = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v.v), 1));
    _mm512_mask_i64scatter_ps(p, static_cast<__mmask8>(mask), off_lo, lo, 1);
    _mm512_mask_i64scatter_ps(p, static_cast<__mmask8>(mask >> 8), off_hi, hi, 1);
  }
};
#endif

// ---- plans ---------------------------------------------------------------
// no_vec: a plan without vector passes (or without a vector tail).
struct no_vec {
  static constexpr int lanes = 0;
};

// T element, Piv/Dir the case; VB the vector of the group passes (no_vec:
// every group scalar) and MaskMin the fewest leftover groups that take a
// masked pass (0: never); Tail the tail form and VT its vector; Pv the
// pattern of every vector pass, Pg of the scalar groups, Pt of the scalar
// tail units.
template <class T, int Piv, int Dir, class VB, int MaskMin, int Tail, class VT, class Pv, class Pg,
          class Pt>
struct plan {
  using elem = T;
  using vb = VB;
  using vt = VT;
  using pv = Pv;
  using pg = Pg;
  using pt = Pt;
  static constexpr int piv = Piv, dir = Dir, mask_min = MaskMin, tail = Tail;
};

// The rows (0-based) that rotation k mixes.
template <int Piv>
QVN_SIMD_INLINE void rows(int64_t k, int64_t m, int64_t& p, int64_t& q) {
  p = Piv == piv_t ? 0 : k;
  q = Piv == piv_b ? m - 1 : k + 1;
}

// NC adjacent columns from a, all rotations, scalar arithmetic of Pat.
template <class T, int Piv, int Dir, int NC, class Pat>
QVN_SIMD_INLINE void scalar_unit(int64_t m, const T* c, const T* s, T* a, int64_t lda) {
  if constexpr (Piv == piv_v) {
    T v[NC];
    if constexpr (Dir == dir_f) {
      for (int j = 0; j < NC; ++j) v[j] = a[j * lda];
      for (int64_t k = 0; k < m - 1; ++k) {
        const T ck = c[k], sk = s[k];
        for (int j = 0; j < NC; ++j) {
          T* col = a + j * lda;
          const T x = v[j], y = col[k + 1];
          col[k] = Pat::xn(ck, sk, x, y);
          v[j] = Pat::yn(ck, sk, x, y);
        }
      }
      for (int j = 0; j < NC; ++j) a[j * lda + m - 1] = v[j];
    } else {
      for (int j = 0; j < NC; ++j) v[j] = a[j * lda + m - 1];
      for (int64_t k = m - 2; k >= 0; --k) {
        const T ck = c[k], sk = s[k];
        for (int j = 0; j < NC; ++j) {
          T* col = a + j * lda;
          const T x = col[k], y = v[j];
          col[k + 1] = Pat::yn(ck, sk, x, y);
          v[j] = Pat::xn(ck, sk, x, y);
        }
      }
      for (int j = 0; j < NC; ++j) a[j * lda] = v[j];
    }
  } else {
    for (int64_t i = 0; i < m - 1; ++i) {
      const int64_t k = Dir == dir_f ? i : m - 2 - i;
      int64_t p, q;
      rows<Piv>(k, m, p, q);
      const T ck = c[k], sk = s[k];
      for (int j = 0; j < NC; ++j) {
        T* col = a + j * lda;
        const T x = col[p], y = col[q];
        col[q] = Pat::yn(ck, sk, x, y);
        col[p] = Pat::xn(ck, sk, x, y);
      }
    }
  }
}

// A vector pass of W sub-columns starting at a: lane l of sub-column t is
// column t + W*l; lanes u and beyond are inactive (masked members only).
template <class T, int Piv, int Dir, class V, int W, class Pat>
QVN_SIMD_INLINE void vector_pass(int64_t m, const T* c, const T* s, T* a, int64_t lda, int64_t u) {
  const lanes_io<V> io(W * lda, u);
  for (int64_t i = 0; i < m - 1; ++i) {
    const int64_t k = Dir == dir_f ? i : m - 2 - i;
    int64_t p, q;
    rows<Piv>(k, m, p, q);
    const V ck = simd::broadcast<V>(c[k]), sk = simd::broadcast<V>(s[k]);
    for (int t = 0; t < W; ++t) {
      T* col = a + t * lda;
      const V y = io.load(col + q), x = io.load(col + p);
      io.store(col + q, Pat::yn(ck, sk, x, y));
      io.store(col + p, Pat::xn(ck, sk, x, y));
    }
  }
}

template <class P>
void run(int64_t m, int64_t n, const typename P::elem* c, const typename P::elem* s,
         typename P::elem* a, int64_t lda) {
  using T = typename P::elem;
  constexpr int piv = P::piv, dir = P::dir;
  if (m <= 1 || n <= 0) return;
  const int64_t groups = n / 4;
  int64_t g = 0;
  if constexpr (P::vb::lanes > 0) {
    constexpr int L = P::vb::lanes;
    for (; g + L <= groups; g += L)
      vector_pass<T, piv, dir, typename P::vb, 4, typename P::pv>(m, c, s, a + 4 * g * lda, lda, L);
    if (P::mask_min > 0 && groups - g >= P::mask_min) {
      vector_pass<T, piv, dir, typename P::vb, 4, typename P::pv>(m, c, s, a + 4 * g * lda, lda,
                                                                  groups - g);
      g = groups;
    }
  }
  for (; g < groups; ++g)
    scalar_unit<T, piv, dir, 4, typename P::pg>(m, c, s, a + 4 * g * lda, lda);

  T* t = a + 4 * groups * lda;
  const int64_t r = n - 4 * groups;
  if (r == 0) return;
  using PT = typename P::pt;
  using PV = typename P::pv;
  using VT = typename P::vt;
  switch (P::tail) {
    case tail_singles:
      for (int64_t j = 0; j < r; ++j) scalar_unit<T, piv, dir, 1, PT>(m, c, s, t + j * lda, lda);
      return;
    case tail_masked_all:
      if constexpr (VT::lanes > 0) vector_pass<T, piv, dir, VT, 1, PV>(m, c, s, t, lda, r);
      return;
    default:
      break;
  }
  if (r >= 2) {
    if (P::tail == tail_vpair_single) {
      if constexpr (VT::lanes == 2) vector_pass<T, piv, dir, VT, 1, PV>(m, c, s, t, lda, 2);
    } else if (P::tail == tail_mpair_msingle) {
      if constexpr (VT::lanes > 2) vector_pass<T, piv, dir, VT, 2, PV>(m, c, s, t, lda, 1);
    } else {
      scalar_unit<T, piv, dir, 2, PT>(m, c, s, t, lda);
    }
    t += 2 * lda;
  }
  if (r & 1) {
    if (P::tail == tail_pair_msingle || P::tail == tail_mpair_msingle) {
      if constexpr (VT::lanes > 2) vector_pass<T, piv, dir, VT, 1, PV>(m, c, s, t, lda, 1);
    } else {
      scalar_unit<T, piv, dir, 1, PT>(m, c, s, t, lda);
    }
  }
}

}  // namespace lasr
QVN_TARGET_NS_END

// One member: the plan under its public name, in the file's target namespace.
#define QVN_LASR_MEMBER(prec, T, kase, target, ...)                                               \
  void prec##lasr_l_##kase##_##target(const int64_t* m, const int64_t* n, const T* c, const T* s, \
                                      T* a, const int64_t* lda) {                                 \
    using namespace lasr; /* the plan's names, for this member only */                            \
    lasr::run<__VA_ARGS__>(*m, *n, c, s, a, *lda);                                                \
  }
