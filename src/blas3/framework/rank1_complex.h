// The GEMM rank-1 (K = 1) members of the complex precisions, one template
// for single and double complex (the real members are k1::body in
// rank1_kernel.h, whose cases and zero fill this file reuses).
//
// Included by one file per CPU target after simd.h, inside no namespace: it
// opens that target's namespace itself, so each target gets its own copy. A
// member is k1c::body<Policy>: the policy names the product form
// (cxref::form, blas3/framework/complex_ref.h), the order of the column
// factor, and the row steps of one column (blocks, single rows, masked
// steps) with the operand order of each.
//
// C := alpha*x'*y'^T + beta*C on interleaved complex data (arrays typed by
// the real type, real part first), x' = x (or conj(x), the sign bit of the
// imaginary part flipped, for a transa other than N, n, T, t), y' likewise
// by transb. The column factor t_j = y'_j o alpha is formed once per column
// (alpha o y'_j when y is conjugated, on the members whose policy says so);
// then every element is
//   store    p = t_j o x'_i or x'_i o t_j       (C not read)
//   update   C + p or p + C
//   general  q + p, q = C o beta or beta o C
//   scale    q                                  (alpha zero)
//   clear    +0 + 0i                            (alpha zero, beta zero; C not read)
// whatever vector step, remainder step or stride loop it falls in. What the
// complex members fix beyond the real ones is the operand order: a fused
// product u o v rounds its imaginary part differently from v o u, and the
// first operand of the final addition is the NaN that survives when both
// are NaN. A member states, per row step, which order it uses (form bits
// below); the steps themselves are generic over the real type and the
// number of complex lanes.
//
// Every step reads only the rows it covers: one-element steps use 8-byte
// (single) or 16-byte (double) moves, the masked steps (AVX-512F, single)
// zeroing masked loads and masked gathers. No alignment is assumed except
// where a policy peels a column to a 16-byte boundary of C.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas3/framework/complex_ref.h"
#include "blas3/framework/rank1_kernel.h"
#include "simd/ops_complex.h"

QVN_TARGET_NS_BEGIN
namespace k1c {

using namespace simd;
using k1::kase;
using cxref::form;

// Form bits of a row step (unset: the other order).
enum : int {
  scalar_first = 1,  // column factor first in its product: t o x' (else x' o t)
  beta_first = 2,    // beta first in the beta term: beta o C (else C o beta)
  product_first = 4, // beta one: x't + C (else C + x't)
};

// Accesses to C or to a contiguous x.
enum class acc { unaligned, halves, aligned };

// The vector of L complex elements of real type R (one single complex
// rides in the low half of a 128-bit register).
template <class R, int L>
struct cvec;
template <>
struct cvec<float, 1> {
  using V = f32x4;
};
template <>
struct cvec<float, 2> {
  using V = f32x4;
};
template <>
struct cvec<double, 1> {
  using V = f64x2;
};
#ifdef __AVX__
template <>
struct cvec<float, 4> {
  using V = f32x8;
};
template <>
struct cvec<double, 2> {
  using V = f64x4;
};
#endif
#ifdef __AVX512F__
template <>
struct cvec<float, 8> {
  using V = f32x16;
};
template <>
struct cvec<double, 4> {
  using V = f64x8;
};
#endif

// a + b with a as the first source operand: the compiler may not swap a
// commutative sum, so that a NaN in both terms always leaves a's.
QVN_SIMD_INLINE f32x4 add_first(f32x4 a, f32x4 b) {
#ifdef __AVX__
  __m128 r;
  __asm__("vaddps %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
  return {r};
#else
  __asm__("addps %1, %0" : "+x"(a.v) : "x"(b.v));
  return a;
#endif
}
QVN_SIMD_INLINE f64x2 add_first(f64x2 a, f64x2 b) {
#ifdef __AVX__
  __m128d r;
  __asm__("vaddpd %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
  return {r};
#else
  __asm__("addpd %1, %0" : "+x"(a.v) : "x"(b.v));
  return a;
#endif
}
#ifdef __AVX__
QVN_SIMD_INLINE f32x8 add_first(f32x8 a, f32x8 b) {
  __m256 r;
  __asm__("vaddps %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
  return {r};
}
QVN_SIMD_INLINE f64x4 add_first(f64x4 a, f64x4 b) {
  __m256d r;
  __asm__("vaddpd %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
  return {r};
}
#endif
#ifdef __AVX512F__
QVN_SIMD_INLINE f32x16 add_first(f32x16 a, f32x16 b) {
  __m512 r;
  __asm__("vaddps %2, %1, %0" : "=v"(r) : "v"(a.v), "v"(b.v));
  return {r};
}
QVN_SIMD_INLINE f64x8 add_first(f64x8 a, f64x8 b) {
  __m512d r;
  __asm__("vaddpd %2, %1, %0" : "=v"(r) : "v"(a.v), "v"(b.v));
  return {r};
}
#endif

// u times v in form A, per complex lane; with A = fused, u is the first
// operand. The lanes round exactly as cxref::prod<A, R>::mul: sep and fused
// are the SIMD layer's products, sep_neg the SSE2 spelling that flips v's
// imaginary part before the cross products.
template <form A, class V>
QVN_SIMD_INLINE V cprod(V u, V v) {
  static_assert(A == form::fused || A == form::sep || A == form::sep_neg,
                "the rank-1 members use the sep_neg, sep and fused forms");
  if constexpr (A == form::fused) {
    return cmul_split(u, v);
  } else if constexpr (A == form::sep) {
    return cmul_sep(u, v);
  } else {
    return add(mul(dup_re(u), v), mul(dup_im(u), swap_pairs(flip_im(v))));
  }
}

// One element of C by its case: t and b are the column factor and beta in
// every complex lane, x the (conjugated) x, c the old C.
template <form A, kase K, int F, class V>
QVN_SIMD_INLINE V op(V t, V b, V x, V c) {
  if constexpr (K == kase::scale) {
    return (F & beta_first) ? cprod<A>(b, c) : cprod<A>(c, b);
  } else {
    const V p = (F & scalar_first) ? cprod<A>(t, x) : cprod<A>(x, t);
    if constexpr (K == kase::store) {
      return p;
    } else if constexpr (K == kase::update) {
      return (F & product_first) ? add_first(p, c) : add_first(c, p);
    } else {
      const V q = (F & beta_first) ? cprod<A>(b, c) : cprod<A>(c, b);
      return add_first(q, p);
    }
  }
}

// ---- moves of L complex elements -------------------------------------------------------------
template <int L, acc Acc, class R>
QVN_SIMD_INLINE typename cvec<R, L>::V load_at(const R* p) {
  using V = typename cvec<R, L>::V;
  if constexpr (L == 1 && std::is_same<R, float>::value) {
    return load_c1(p);
  } else if constexpr (Acc == acc::aligned) {
    return simd::load<V>(p);
  } else if constexpr (sizeof(V) == 32 && Acc == acc::halves) {
#ifdef __AVX__
    if constexpr (std::is_same<R, float>::value)
      return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4), 1)};
    else
      return {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + 2), 1)};
#endif
  } else {
    return loadu<V>(p);
  }
}
template <int L, acc Acc, class R>
QVN_SIMD_INLINE void store_at(R* p, typename cvec<R, L>::V v) {
  using V = typename cvec<R, L>::V;
  if constexpr (L == 1 && std::is_same<R, float>::value) {
    store_c1(p, v);
  } else if constexpr (Acc == acc::aligned) {
    simd::store(p, v);
  } else if constexpr (sizeof(V) == 32 && Acc == acc::halves) {
#ifdef __AVX__
    if constexpr (std::is_same<R, float>::value) {
      _mm_storeu_ps(p, _mm256_castps256_ps128(v.v));
      _mm_storeu_ps(p + 4, _mm256_extractf128_ps(v.v, 1));
    } else {
      _mm_storeu_pd(p, _mm256_castpd256_pd128(v.v));
      _mm_storeu_pd(p + 2, _mm256_extractf128_pd(v.v, 1));
    }
#endif
  } else {
    storeu(p, v);
  }
}

#ifdef __AVX512F__
// 64-bit byte offsets of eight strided complex singles: lane l at
// l * incx * 8, formed in 64-bit arithmetic so that no increment wraps.
QVN_SIMD_INLINE __m512i gather_offsets(int64_t incx) {
  const int64_t s = incx * 8;
  return _mm512_set_epi64(7 * s, 6 * s, 5 * s, 4 * s, 3 * s, 2 * s, s, 0);
}
QVN_SIMD_INLINE f32x16 gather8(const float* p, __m512i off, __mmask8 k) {
  return {_mm512_castpd_ps(_mm512_mask_i64gather_pd(_mm512_setzero_pd(), k, off, p, 1))};
}
// Four strided complex doubles by one gather: byte offsets s*(0,0,1,1,2,2,3,3)
// + (0,8,0,8,...) with s = 16*incx, in 64-bit arithmetic.
QVN_SIMD_INLINE f64x8 gather4(const double* p, int64_t incx) {
  const int64_t s = 16 * incx;
  const __m512i off = _mm512_set_epi64(3 * s + 8, 3 * s, 2 * s + 8, 2 * s, s + 8, s, 8, 0);
  return {_mm512_i64gather_pd(off, p, 1)};
}
#endif

#ifdef __AVX__
// Two complex doubles from p and q into one 256-bit register.
QVN_SIMD_INLINE __m256d join2(const double* p, const double* q) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(q), 1);
}
#endif

// L elements of a strided x from element p on (inc in complex elements):
// one move per element (two for 128-bit pairs of singles), gathers on 512
// bits.
template <int L, class R>
QVN_SIMD_INLINE typename cvec<R, L>::V load_strided_x(const R* p, int64_t inc) {
  if constexpr (L == 1) {
    return load_at<1, acc::unaligned>(p);
  } else if constexpr (std::is_same<R, float>::value) {
    if constexpr (L == 2) {
      return load_c2(p, p + 2 * inc);
    } else if constexpr (L == 4) {
#ifdef __AVX__
      const f32x4 lo = load_c2(p, p + 2 * inc), hi = load_c2(p + 4 * inc, p + 6 * inc);
      return {_mm256_insertf128_ps(_mm256_castps128_ps256(lo.v), hi.v, 1)};
#endif
    } else {
#ifdef __AVX512F__
      return gather8(p, gather_offsets(inc), 0xFF);
#endif
    }
  } else {
    if constexpr (L == 2) {
#ifdef __AVX__
      return {join2(p, p + 2 * inc)};
#endif
    } else {
#ifdef __AVX512F__
      return gather4(p, inc);
#endif
    }
  }
}

// ---- row steps of one column ---------------------------------------------------------------
// Blocks of U steps of L elements from row i while a whole block fits below
// `end`; returns the first row not done. XAcc moves a contiguous x; Strided
// reads x at incx instead.
template <int L, int U, acc CAcc, acc XAcc, bool Strided, form A, kase K, int F, bool CX, class R>
QVN_SIMD_INLINE int64_t blocks(int64_t i, int64_t end, R* c, const R* x, int64_t incx, const R* ts,
                               const R* bs) {
  using V = typename cvec<R, L>::V;
  const V t = broadcast_pair<V>(ts[0], ts[1]), b = broadcast_pair<V>(bs[0], bs[1]);
  for (; i + U * L <= end; i += U * L) {
    V r[U];
    for (int u = 0; u < U; ++u) {
      const int64_t row = i + u * L;
      V xv = zero<V>(), cv = zero<V>();
      if constexpr (K != kase::scale) {
        if constexpr (Strided)
          xv = load_strided_x<L>(x + 2 * row * incx, incx);
        else
          xv = load_at<L, XAcc>(x + 2 * row);
        if constexpr (CX) xv = flip_im(xv);
      }
      if constexpr (K != kase::store) cv = load_at<L, CAcc>(c + 2 * row);
      r[u] = op<A, K, F>(t, b, xv, cv);
    }
    for (int u = 0; u < U; ++u) store_at<L, CAcc>(c + 2 * (i + u * L), r[u]);
  }
  return i;
}

// Every remaining row one element at a time.
template <bool Strided, form A, kase K, int F, bool CX, class R>
QVN_SIMD_INLINE void rows(int64_t i, int64_t end, R* c, const R* x, int64_t incx, const R* ts,
                          const R* bs) {
  blocks<1, 1, acc::unaligned, acc::unaligned, Strided, A, K, F, CX>(i, end, c, x, incx, ts, bs);
}

#ifdef __AVX512F__
// Steps of eight single-complex elements under the mask of the rows left
// (zeroing loads, masked stores and gathers: rows past `end` are neither
// read nor written).
template <bool Strided, form A, kase K, int F, bool CX>
QVN_SIMD_INLINE void masked(int64_t i, int64_t end, float* c, const float* x, int64_t incx,
                            const float* ts, const float* bs) {
  const f32x16 t = broadcast_pair<f32x16>(ts[0], ts[1]), b = broadcast_pair<f32x16>(bs[0], bs[1]);
  const __m512i off = Strided ? gather_offsets(incx) : _mm512_setzero_si512();
  for (; i < end; i += 8) {
    const __mmask8 k = lead_mask8(end - i < 8 ? end - i : 8);
    f32x16 xv = zero<f32x16>(), cv = zero<f32x16>();
    if constexpr (K != kase::scale) {
      if constexpr (Strided)
        xv = gather8(x + 2 * i * incx, off, k);
      else
        xv = {_mm512_castpd_ps(_mm512_maskz_loadu_pd(k, x + 2 * i))};
      if constexpr (CX) xv = flip_im(xv);
    }
    if constexpr (K != kase::store) cv = {_mm512_castpd_ps(_mm512_maskz_loadu_pd(k, c + 2 * i))};
    _mm512_mask_storeu_pd(c + 2 * i, k, _mm512_castps_pd(op<A, K, F>(t, b, xv, cv).v));
  }
}
#endif

// ---- the SSE shapes of the single-complex members ----------------------------------------------
// Blocks of eight rows in four 2-element registers, then pairs while two
// rows remain, then one row. FV is the form of the blocks and pairs, FR of
// the single rows.
template <acc CAcc, acc XAcc, bool Strided, form A, kase K, int FV, int FR, bool CX>
QVN_SIMD_INLINE void eights_pairs_one(int64_t i, int64_t m, float* c, const float* x,
                                      int64_t incx, const float* t, const float* b) {
  i = blocks<2, 4, CAcc, XAcc, Strided, A, K, FV, CX>(i, m, c, x, incx, t, b);
  i = blocks<2, 1, CAcc, acc::unaligned, Strided, A, K, FV, CX>(i, m, c, x, incx, t, b);
  rows<Strided, A, K, FR, CX>(i, m, c, x, incx, t, b);
}

// Unaligned from row 0: the path depends on the argument values only.
template <form A, kase K, int FV, int FR, bool CX>
QVN_SIMD_INLINE void sse_unaligned(int64_t m, float* c, const float* x, int64_t incx,
                                   const float* t, const float* b) {
  if (incx == 1 || K == kase::scale)
    eights_pairs_one<acc::unaligned, acc::unaligned, false, A, K, FV, FR, CX>(0, m, c, x, 1, t, b);
  else
    eights_pairs_one<acc::unaligned, acc::unaligned, true, A, K, FV, FR, CX>(0, m, c, x, incx, t, b);
}

// Each column's C brought to a 16-byte boundary: a column whose start is not
// on 8 bytes, or too short for a block after the peel, goes row by row;
// otherwise one row is peeled when C(0, j) lies at 8 mod 16, and the blocks
// and pairs move C aligned. AlignedX: a contiguous x whose first block row
// lies on 16 bytes is loaded aligned too (no effect on any value).
template <bool AlignedX, form A, kase K, int FV, int FR, bool CX>
QVN_SIMD_INLINE void sse_peeled(int64_t m, float* c, const float* x, int64_t incx,
                                const float* t, const float* b) {
  const bool strided = incx != 1 && K != kase::scale;
  const uintptr_t a = reinterpret_cast<uintptr_t>(c);
  const int64_t p = (a & 15) == 8 ? 1 : 0;
  if (m < 8 || (a & 7) != 0 || m < p + 8) {
    if (strided) return rows<true, A, K, FR, CX>(0, m, c, x, incx, t, b);
    return rows<false, A, K, FR, CX>(0, m, c, x, 1, t, b);
  }
  if (strided) {
    rows<true, A, K, FR, CX>(0, p, c, x, incx, t, b);
    return eights_pairs_one<acc::aligned, acc::unaligned, true, A, K, FV, FR, CX>(p, m, c, x, incx,
                                                                                  t, b);
  }
  rows<false, A, K, FR, CX>(0, p, c, x, 1, t, b);
  if (AlignedX && K != kase::scale && (reinterpret_cast<uintptr_t>(x + 2 * p) & 15) == 0)
    return eights_pairs_one<acc::aligned, acc::aligned, false, A, K, FV, FR, CX>(p, m, c, x, 1, t,
                                                                                 b);
  eights_pairs_one<acc::aligned, acc::unaligned, false, A, K, FV, FR, CX>(p, m, c, x, 1, t, b);
}

// ---- one form on every row: blocks, then single rows ---------------------------------------------
// Blocks of U vectors of V from row 0 (a strided x by one move per element,
// or gathers on 512 bits), then the rest one element at a time; the element
// first in every step (x' o t, C + x' o t, C o beta + x' o t; C o beta with
// alpha zero), and the column factor alpha o y'_j when y is conjugated (the
// double-complex members). Halves: 256-bit moves as two 128-bit halves.
template <class V, int U, form A_, bool Halves = false>
struct blocks_then_rows {
  static constexpr form A = A_;
  static constexpr bool alpha_first_conj_y = true;
  template <kase K, bool CX, bool CY, class R>
  static QVN_SIMD_INLINE void column(int64_t m, R* c, const R* x, int64_t incx, const R* t,
                                     const R* b) {
    constexpr int L = V::lanes / 2;
    constexpr acc Acc = Halves ? acc::halves : acc::unaligned;
    static_assert(std::is_same<typename cvec<R, L>::V, V>::value, "V holds L complex elements of R");
    if (incx == 1 || K == kase::scale) {
      const int64_t i = blocks<L, U, Acc, Acc, false, A, K, 0, CX>(0, m, c, x, 1, t, b);
      return rows<false, A, K, 0, CX>(i, m, c, x, 1, t, b);
    }
    const int64_t i = blocks<L, U, Acc, Acc, true, A, K, 0, CX>(0, m, c, x, incx, t, b);
    rows<true, A, K, 0, CX>(i, m, c, x, incx, t, b);
  }
};

// ---- the member ------------------------------------------------------------------------------
// P provides
//   static constexpr cxref::form A;           the product form
//   static constexpr bool alpha_first_conj_y; t_j = alpha o y'_j for a conjugated y
//   template <kase K, bool CX, bool CY> static void column(int64_t m, R* c, const R* x,
//       int64_t incx, const R* t, const R* beta);
// (t and beta as complex pairs; for kase::scale x is not read).

// Only N, n, T and t leave a vector as it is.
QVN_SIMD_INLINE bool conjugates(const char* letter) {
  const char l = *letter;
  return !(l == 'N' || l == 'n' || l == 'T' || l == 't');
}

template <class P, kase K, bool CX, bool CY, class R>
QVN_SIMD_INLINE void columns(int64_t m, int64_t n, const R* alpha, const R* x, int64_t incx,
                             const R* y, int64_t incy, const R* beta, R* c, int64_t ldc) {
  using V1 = typename cvec<R, 1>::V;
  const V1 a = load_at<1, acc::unaligned>(alpha);
  for (int64_t j = 0; j < n; ++j) {
    V1 yj = load_at<1, acc::unaligned>(y + 2 * j * incy);
    if constexpr (CY) yj = flip_im(yj);
    // The column factor, y'_j the first operand unless the policy puts
    // alpha first for a conjugated y.
    alignas(16) R t[4];
    if constexpr (CY && P::alpha_first_conj_y)
      storeu(t, cprod<P::A>(a, yj));
    else
      storeu(t, cprod<P::A>(yj, a));
    P::template column<K, CX, CY>(m, c + 2 * j * ldc, x, incx, t, beta);
  }
}

template <class P, kase K, class R>
QVN_SIMD_INLINE void nest(bool cx, bool cy, int64_t m, int64_t n, const R* alpha, const R* x,
                          int64_t incx, const R* y, int64_t incy, const R* beta, R* c,
                          int64_t ldc) {
  if (cx) {
    if (cy) return columns<P, K, true, true>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
    return columns<P, K, true, false>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
  }
  if (cy) return columns<P, K, false, true>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
  columns<P, K, false, false>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
}

template <class R>
struct elem_of;
template <>
struct elem_of<float> {
  using type = c_elem;
};
template <>
struct elem_of<double> {
  using type = z_elem;
};

template <class P, class R>
QVN_SIMD_INLINE void body(const char* transa, const char* transb, const int64_t* pm,
                          const int64_t* pn, const R* alpha, const R* x, const int64_t* pincx,
                          const R* y, const int64_t* pincy, const R* beta, R* c,
                          const int64_t* pldc) {
  using E = typename elem_of<R>::type;
  const int64_t m = *pm;
  if (m <= 0) return;
  const int64_t n = *pn;
  if (n <= 0) return;
  const int64_t ldc = *pldc;
  const bool cx = conjugates(transa), cy = conjugates(transb);
  if (l3::is_zero<E>(alpha)) {
    // x and y are not read.
    if (l3::is_one<E>(beta)) return;
    const bool zero_fill = l3::is_zero<E>(beta);
    for (int64_t j = 0; j < n; ++j) {
      if (zero_fill)
        k1::zero_column(2 * m, c + 2 * j * ldc);
      else
        P::template column<kase::scale, false, false>(m, c + 2 * j * ldc, static_cast<const R*>(nullptr),
                                                      1, beta, beta);
    }
    return;
  }
  const int64_t incx = *pincx, incy = *pincy;
  if (l3::is_zero<E>(beta))
    nest<P, kase::store>(cx, cy, m, n, alpha, x, incx, y, incy, beta, c, ldc);
  else if (l3::is_one<E>(beta))
    nest<P, kase::update>(cx, cy, m, n, alpha, x, incx, y, incy, beta, c, ldc);
  else
    nest<P, kase::general>(cx, cy, m, n, alpha, x, incx, y, incy, beta, c, ldc);
}

}  // namespace k1c
QVN_TARGET_NS_END

// Defines a complex rank-1 member of real type R (inside the target's
// namespace), e.g. cgemm_k1_<target> (float) or zgemm_k1_<target> (double).
#define QVN_GEMM_K1C_MEMBER(name, R, P)                                                            \
  void name(const char* transa, const char* transb, const int64_t* m, const int64_t* n,          \
            const R* alpha, const R* x, const int64_t* incx, const R* y, const int64_t* incy,    \
            const R* beta, R* c, const int64_t* ldc) {                                           \
    k1c::body<P>(transa, transb, m, n, alpha, x, incx, y, incy, beta, c, ldc);                   \
  }
#define QVN_CGEMM_K1_MEMBER(name, P) QVN_GEMM_K1C_MEMBER(name, float, P)
#define QVN_ZGEMM_K1_MEMBER(name, P) QVN_GEMM_K1C_MEMBER(name, double, P)
