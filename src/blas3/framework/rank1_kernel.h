// The GEMM rank-1 (K = 1) members, one template for every target and
// precision: the real precisions first (namespace k1), then the
// single-complex members (namespace k1c, at the end of this file).
//
// Included by one file per CPU target after simd.h; it opens that target's
// namespace itself, so each target gets its own copy. A member is
// k1::body<Policy> with a policy naming its vector type (whose lane type
// gives the element policy, blas3/framework/l3_elem.h), arithmetic form,
// row blocking, x loading and remainder handling.
//
// Every element is computed by the formula of its case (see rank1_ref.h)
// whatever path, block or remainder step it falls in, so the layout choices
// below never change a value: vector lanes round exactly as the scalar
// operations do. Nothing past row m-1 of a column of C or element m-1 of x
// is read or written; C and x need no alignment (the peeling members decide
// per column from the column's address).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blas3/framework/l3_elem.h"
#include "simd/simd.h"
#include "simd/ops_complex.h"

QVN_TARGET_NS_BEGIN
namespace k1 {

using namespace simd;

enum class kase { store, update, general, scale };

// How the rows after the main blocks are done.
enum class tail { rows, vectors_then_rows, masked };

// ---- x and C access ------------------------------------------------------------------
// Contiguous x or C: whole unaligned vectors, or (Halves) each 256-bit access
// as two 128-bit halves.
template <class V, bool Halves>
struct contig {
  static QVN_SIMD_INLINE V load(const typename V::elem* p) { return loadu<V>(p); }
  static QVN_SIMD_INLINE void store(typename V::elem* p, V v) { storeu(p, v); }
};
#ifdef __AVX__
template <>
struct contig<f64x4, true> {
  static QVN_SIMD_INLINE f64x4 load(const double* p) {
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + 2), 1)};
  }
  static QVN_SIMD_INLINE void store(double* p, f64x4 v) {
    _mm_storeu_pd(p, _mm256_castpd256_pd128(v.v));
    _mm_storeu_pd(p + 2, _mm256_extractf128_pd(v.v, 1));
  }
};
#endif

// C on a 16-byte boundary (after the peel): aligned moves.
template <class V>
struct aligned {
  static QVN_SIMD_INLINE V load(const typename V::elem* p) { return simd::load<V>(p); }
  static QVN_SIMD_INLINE void store(typename V::elem* p, V v) { simd::store(p, v); }
};

// The element policy of a real lane type.
template <class R>
struct real_elem;
template <>
struct real_elem<float> {
  using type = s_elem;
};
template <>
struct real_elem<double> {
  using type = d_elem;
};

// One 2-lane vector of a strided x from two 8-byte loads (64-bit offsets).
QVN_SIMD_INLINE __m128d pair_at(const double* p, int64_t inc) {
  return _mm_loadh_pd(_mm_load_sd(p), p + inc);
}

// Strided x assembled from 2-element pairs (joined in twos for 4 lanes);
// other vector types lane by lane.
template <class V>
struct x_pairs {
  static QVN_SIMD_INLINE V load(const typename V::elem* p, int64_t inc) {
    typename V::elem t[V::lanes];
    for (int l = 0; l < V::lanes; ++l) t[l] = ld(p + l * inc);
    return loadu<V>(t);
  }
};
template <>
struct x_pairs<f64x2> {
  static QVN_SIMD_INLINE f64x2 load(const double* p, int64_t inc) { return {pair_at(p, inc)}; }
};
#ifdef __AVX__
template <>
struct x_pairs<f64x4> {
  static QVN_SIMD_INLINE f64x4 load(const double* p, int64_t inc) {
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(pair_at(p, inc)), pair_at(p + 2 * inc, inc),
                                 1)};
  }
};
#endif

// ---- per-element arithmetic ------------------------------------------------------------
template <bool Fused>
struct arith {
  template <class V, std::enable_if_t<!std::is_floating_point<V>::value, int> = 0>
  static QVN_SIMD_INLINE V op(kase k, V t, V x, V c, V beta) {
    if constexpr (Fused) {
      switch (k) {
        case kase::store: return mul(x, t);
        case kase::update: return fma(t, x, c);
        case kase::general: return fma(beta, c, mul(t, x));
        default: return mul(c, beta);
      }
    } else {
      switch (k) {
        case kase::store: return mul(x, t);
        case kase::update: return add(mul(x, t), c);
        case kase::general: return add(mul(c, beta), mul(x, t));
        default: return mul(c, beta);
      }
    }
  }
  template <class R, std::enable_if_t<std::is_floating_point<R>::value, int> = 0>
  static QVN_SIMD_INLINE R op(kase k, R t, R x, R c, R beta) {
    if constexpr (Fused) {
      switch (k) {
        case kase::store: return x * t;
        case kase::update: return sfma(t, x, c);
        case kase::general: return sfma(beta, c, t * x);
        default: return c * beta;
      }
    } else {
      switch (k) {
        case kase::store: return x * t;
        case kase::update: return x * t + c;
        case kase::general: return c * beta + x * t;
        default: return c * beta;
      }
    }
  }
};

QVN_SIMD_INLINE bool reads_c(kase k) { return k != kase::store; }
QVN_SIMD_INLINE bool reads_x(kase k) { return k != kase::scale; }

// ---- one column, rows [i, m) -------------------------------------------------------------
// The remaining rows one at a time.
template <bool Fused, class R>
QVN_SIMD_INLINE void rows_scalar(kase k, int64_t i, int64_t m, R* c, const R* x,
                                 int64_t incx, R t, R beta) {
  for (; i < m; ++i) {
    const R xi = reads_x(k) ? ld(x + i * incx) : R(0);
    const R ci = reads_c(k) ? ld(c + i) : R(0);
    st(c + i, arith<Fused>::op(k, t, xi, ci, beta));
  }
}

// Blocks of U vectors of V from row i while they fit below `end`; returns the
// first row not done. XL loads x (contiguous or strided), CA moves C.
template <class V, int U, bool Fused, class CA, class XL>
QVN_SIMD_INLINE int64_t rows_blocks(kase k, int64_t i, int64_t end, typename V::elem* c,
                                    const typename V::elem* x, int64_t incx, V t, V beta) {
  constexpr int64_t L = V::lanes;
  for (; i + U * L <= end; i += U * L) {
    V r[U];
    for (int u = 0; u < U; ++u) {
      const V xv = reads_x(k) ? XL::load(x, incx, i + u * L) : zero<V>();
      const V cv = reads_c(k) ? CA::load(c + i + u * L) : zero<V>();
      r[u] = arith<Fused>::op(k, t, xv, cv, beta);
    }
    for (int u = 0; u < U; ++u) CA::store(c + i + u * L, r[u]);
  }
  return i;
}

template <class V, bool Halves>
struct xl_contig {
  static QVN_SIMD_INLINE V load(const typename V::elem* x, int64_t, int64_t i) {
    return contig<V, Halves>::load(x + i);
  }
};
template <class V>
struct xl_pairs {
  static QVN_SIMD_INLINE V load(const typename V::elem* x, int64_t incx, int64_t i) {
    return x_pairs<V>::load(x + i * incx, incx);
  }
};

#ifdef __AVX512F__
// Strided x by hardware gathers, r <= lanes rows at p, p + incx, ...
template <class W>
struct gather;
// Double: 8-lane gathers with 64-bit byte offsets, lane * incx * 8, so any
// increment addresses its elements exactly (offsets cut to 32 bits would
// wrap for |incx| of 2^28 and more).
template <>
struct gather<f64x8> {
  __m512i off;
  explicit QVN_SIMD_INLINE gather(int64_t incx) {
    const int64_t s = incx * 8;
    off = _mm512_set_epi64(7 * s, 6 * s, 5 * s, 4 * s, 3 * s, 2 * s, s, 0);
  }
  QVN_SIMD_INLINE f64x8 load(const double* p, int64_t r) const {
    return {_mm512_mask_i64gather_pd(_mm512_setzero_pd(), lead_mask8(r), off, p, 1)};
  }
};
// Single: one 16-lane gather with 32-bit byte offsets while 15 times the
// byte stride fits them (|4 * incx| at most 0x8888888), else two 8-lane
// gathers with 64-bit offsets.
template <>
struct gather<f32x16> {
  bool narrow;
  int64_t inc;
  __m512i off32, off64;
  explicit QVN_SIMD_INLINE gather(int64_t incx) : inc(incx) {
    const int64_t s = incx * 4;
    narrow = (s < 0 ? -s : s) <= 0x8888888;
    const int32_t s32 = static_cast<int32_t>(narrow ? s : 0);
    off32 = _mm512_set_epi32(15 * s32, 14 * s32, 13 * s32, 12 * s32, 11 * s32, 10 * s32, 9 * s32, 8 * s32,
                             7 * s32, 6 * s32, 5 * s32, 4 * s32, 3 * s32, 2 * s32, s32, 0);
    off64 = _mm512_set_epi64(7 * s, 6 * s, 5 * s, 4 * s, 3 * s, 2 * s, s, 0);
  }
  QVN_SIMD_INLINE f32x16 load(const float* p, int64_t r) const {
    if (narrow) return {_mm512_mask_i32gather_ps(_mm512_setzero_ps(), lead_mask16(r), off32, p, 1)};
    const __m256 lo = _mm512_mask_i64gather_ps(_mm256_setzero_ps(), lead_mask8(r < 8 ? r : 8), off64, p, 1);
    const __m256 hi = r > 8 ? _mm512_mask_i64gather_ps(_mm256_setzero_ps(), lead_mask8(r - 8), off64, p + 8 * inc, 1)
                            : _mm256_setzero_ps();
    return {_mm512_castpd_ps(
        _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(lo)), _mm256_castps_pd(hi), 1))};
  }
};

// Masked passes of W over rows [i, m): only the active lanes of x and C
// are read or stored.
template <class W, bool Fused, bool Gather>
QVN_SIMD_INLINE void rows_masked(kase k, int64_t i, int64_t m, typename W::elem* c,
                                 const typename W::elem* x, int64_t incx, const gather<W>* g, W t,
                                 W beta) {
  constexpr int64_t L = W::lanes;
  for (; i < m; i += L) {
    const int64_t r = m - i < L ? m - i : L;
    W xv = zero<W>();
    if (reads_x(k)) xv = Gather ? g->load(x + i * incx, r) : load_partial<W>(x + i, r);
    const W cv = reads_c(k) ? load_partial<W>(c + i, r) : zero<W>();
    store_partial(c + i, arith<Fused>::op(k, t, xv, cv, beta), r);
  }
}

// Full blocks of U gathers of W.
template <class W, int U, bool Fused>
QVN_SIMD_INLINE int64_t rows_gather_blocks(kase k, int64_t i, int64_t m, typename W::elem* c,
                                           const typename W::elem* x, int64_t incx, const gather<W>& g,
                                           W t, W beta) {
  constexpr int64_t L = W::lanes;
  for (; i + U * L <= m; i += U * L) {
    W r[U];
    for (int u = 0; u < U; ++u) {
      const W xv = g.load(x + (i + u * L) * incx, L);
      const W cv = reads_c(k) ? loadu<W>(c + i + u * L) : zero<W>();
      r[u] = arith<Fused>::op(k, t, xv, cv, beta);
    }
    for (int u = 0; u < U; ++u) storeu(c + i + u * L, r[u]);
  }
  return i;
}
#endif

// ---- member policies ---------------------------------------------------------------------
// V/U: contiguous vector type and vectors per main block; SV/SU the same for
// a strided x; Tail: what follows the main blocks; Peel: per-column peel to
// a 16-byte boundary of C (then aligned moves of C); Halves: 256-bit
// accesses split in two; Gather: strided x by gathers (AVX-512F only);
// TV: the vector of the single-vector steps after the main blocks (the
// vectors_then_rows tail; for a strided x too when SV is V).
template <class V_, int U_, class SV_, int SU_, tail Tail_, bool Fused_, bool Peel_ = false,
          bool Halves_ = false, bool Gather_ = false, class TV_ = V_>
struct policy {
  using V = V_;
  using SV = SV_;
  using TV = TV_;
  using STV = std::conditional_t<std::is_same<SV_, V_>::value, TV_, SV_>;
  using E = typename real_elem<typename V_::elem>::type;
  static_assert(!E::complex, "the rank-1 template serves the real precisions");
  static constexpr int U = U_, SU = SU_;
  static constexpr tail Tail = Tail_;
  static constexpr bool Fused = Fused_, Peel = Peel_, Halves = Halves_, Gather = Gather_;
};

// The rows of one column by the policy's blocking.
template <class P>
QVN_SIMD_INLINE void column(kase k, int64_t m, typename P::E::real* c,
                            const typename P::E::real* x, int64_t incx, typename P::E::real ts,
                            typename P::E::real bs) {
  using V = typename P::V;
  const V t = broadcast<V>(ts), beta = broadcast<V>(bs);
  int64_t i = 0;
  if constexpr (P::Peel) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(c);
    using R = typename P::E::real;
    // Leading rows up to a 16-byte boundary of C.
    const int64_t p = static_cast<int64_t>((16 - (a & 15)) & 15) / static_cast<int64_t>(sizeof(R));
    if ((a & (sizeof(R) - 1)) != 0 || m < p + 8) return rows_scalar<P::Fused>(k, 0, m, c, x, incx, ts, bs);
    rows_scalar<P::Fused>(k, 0, p, c, x, incx, ts, bs);
    const int64_t e = m - (m - p) % (V::lanes * P::U);
    if (incx == 1 || !reads_x(k))
      i = rows_blocks<V, P::U, P::Fused, aligned<V>, xl_contig<V, false>>(k, p, e, c, x, incx, t,
                                                                          beta);
    else
      i = rows_blocks<V, P::U, P::Fused, aligned<V>, xl_pairs<V>>(k, p, e, c, x, incx, t, beta);
    return rows_scalar<P::Fused>(k, i, m, c, x, incx, ts, bs);
  }
#ifdef __AVX512F__
  if constexpr (P::Tail == tail::masked) {
    if (incx == 1 || !reads_x(k)) {
      i = rows_blocks<V, P::U, P::Fused, contig<V, false>, xl_contig<V, false>>(k, 0, m, c, x, incx, t,
                                                                                beta);
      return rows_masked<V, P::Fused, false>(k, i, m, c, x, incx, nullptr, t, beta);
    }
    if constexpr (P::Gather) {
      const gather<V> g(incx);
      i = rows_gather_blocks<V, P::U, P::Fused>(k, 0, m, c, x, incx, g, t, beta);
      return rows_masked<V, P::Fused, true>(k, i, m, c, x, incx, &g, t, beta);
    }
  }
#endif
  if (incx == 1 || !reads_x(k)) {
    using CA = contig<V, P::Halves>;
    i = rows_blocks<V, P::U, P::Fused, CA, xl_contig<V, P::Halves>>(k, 0, m, c, x, incx, t, beta);
    if constexpr (P::Tail == tail::vectors_then_rows) {
      using TV = typename P::TV;
      i = rows_blocks<TV, 1, P::Fused, contig<TV, P::Halves>, xl_contig<TV, P::Halves>>(
          k, i, m, c, x, incx, broadcast<TV>(ts), broadcast<TV>(bs));
    }
  } else {
    using SV = typename P::SV;
    using CA = contig<SV, P::Halves>;
    const SV st = broadcast<SV>(ts), sb = broadcast<SV>(bs);
    i = rows_blocks<SV, P::SU, P::Fused, CA, xl_pairs<SV>>(k, 0, m, c, x, incx, st, sb);
    if constexpr (P::Tail == tail::vectors_then_rows) {
      using TV = typename P::STV;
      i = rows_blocks<TV, 1, P::Fused, contig<TV, P::Halves>, xl_pairs<TV>>(k, i, m, c, x, incx,
                                                                          broadcast<TV>(ts), broadcast<TV>(bs));
    }
  }
  rows_scalar<P::Fused>(k, i, m, c, x, incx, ts, bs);
}

// The zero fill of alpha == 0, beta == 0: +0.0 stored, C never read; a long
// column is one block fill.
template <class R>
QVN_SIMD_INLINE void zero_column(int64_t m, R* c) {
  // More than 96 bytes (12 doubles, 24 floats): one block fill.
  if (m * static_cast<int64_t>(sizeof(R)) > 96) {
    std::memset(c, 0, static_cast<size_t>(m) * sizeof(R));
    return;
  }
  for (int64_t i = 0; i < m; ++i) st(c + i, R(0));
}

// The member: case selection once per call, then the columns in order.
template <class P>
QVN_SIMD_INLINE void body(const int64_t* pm, const int64_t* pn, const typename P::E::real* palpha,
                          const typename P::E::real* x, const int64_t* pincx,
                          const typename P::E::real* y, const int64_t* pincy,
                          const typename P::E::real* pbeta, typename P::E::real* c,
                          const int64_t* pldc) {
  using E = typename P::E;
  using R = typename E::real;
  const int64_t ldc = *pldc;
  const int64_t m = *pm;
  if (m <= 0) return;
  const int64_t n = *pn;
  if (n <= 0) return;
  const R alpha = *palpha, beta = *pbeta;
  if (l3::is_zero<E>(palpha)) {
    if (l3::is_one<E>(pbeta)) return;
    for (int64_t j = 0; j < n; ++j) {
      if (l3::is_zero<E>(pbeta))
        zero_column(m, c + j * ldc);
      else
        column<P>(kase::scale, m, c + j * ldc, nullptr, 1, R(0), beta);
    }
    return;
  }
  const int64_t incx = *pincx, incy = *pincy;
  const kase k = l3::is_zero<E>(pbeta)  ? kase::store
                 : l3::is_one<E>(pbeta) ? kase::update
                                        : kase::general;
  for (int64_t j = 0; j < n; ++j) {
    const R t = ld(y + j * incy) * alpha;
    column<P>(k, m, c + j * ldc, x, incx, t, beta);
  }
}

}  // namespace k1
QVN_TARGET_NS_END

// Defines a rank-1 member of the precision of policy P (inside the target's
// namespace), e.g. dgemm_k1_<target>.
#define QVN_GEMM_K1_MEMBER(name, P)                                                        \
  void name(const char*, const char*, const int64_t* m, const int64_t* n,                  \
            const typename P::E::real* alpha, const typename P::E::real* x,                \
            const int64_t* incx, const typename P::E::real* y, const int64_t* incy,        \
            const typename P::E::real* beta, typename P::E::real* c, const int64_t* ldc) { \
    k1::body<P>(m, n, alpha, x, incx, y, incy, beta, c, ldc);                              \
  }
#define QVN_DGEMM_K1_MEMBER(name, P) QVN_GEMM_K1_MEMBER(name, P)

// ==== The single-complex members ============================================================
//
// Same contract as above on interleaved complex data (arrays typed by the
// real type, real part first). What the complex members fix beyond the real
// ones is the operand order inside each complex product and in the final
// sum: a fused complex product u o v rounds its imaginary part differently
// from v o u, and the first operand of the final addition is the NaN that
// survives when both are NaN. A member states, per block shape, which order
// each of its row steps uses (form bits below); the steps themselves are
// generic over the number of complex lanes.
//
// Every step reads only the rows it covers: one-element steps use 8-byte
// moves, the masked steps (AVX-512F) zeroing masked loads and masked gathers.
QVN_TARGET_NS_BEGIN
namespace k1c {

using namespace simd;
using k1::kase;

// How a complex product is rounded.
//   sep_neg: (a.re*b.re) + (a.im*(-b.im)), (a.re*b.im) + (a.im*b.re); the
//            SSE2 members, which build the cross term's sign by flipping
//            the element's imaginary part before the multiply
//   sep:     (a.re*b.re) - (a.im*b.im), (a.re*b.im) + (a.im*b.re); add-subtract
//   fused:   fma(a.re, b.re, -(a.im*b.im)), fma(a.re, b.im, (a.im*b.re)), the
//            bracketed product rounded first; a is the first operand
enum class arith { sep_neg, sep, fused };

// Form bits of a row step (unset: the other order).
enum : int {
  scalar_first = 1,  // column factor first in its product: t o x' (else x' o t)
  beta_first = 2,    // beta first in the beta term: beta o C (else C o beta)
  product_first = 4, // beta one: x't + C (else C + x't)
};

// Accesses to C or to a contiguous x.
enum class acc { unaligned, halves, aligned };

template <int L>
struct cvec;
template <>
struct cvec<1> {
  using V = f32x4;
};
template <>
struct cvec<2> {
  using V = f32x4;
};
#ifdef __AVX__
template <>
struct cvec<4> {
  using V = f32x8;
};
#endif
#ifdef __AVX512F__
template <>
struct cvec<8> {
  using V = f32x16;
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
#ifdef __AVX__
QVN_SIMD_INLINE f32x8 add_first(f32x8 a, f32x8 b) {
  __m256 r;
  __asm__("vaddps %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
  return {r};
}
#endif
#ifdef __AVX512F__
QVN_SIMD_INLINE f32x16 add_first(f32x16 a, f32x16 b) {
  __m512 r;
  __asm__("vaddps %2, %1, %0" : "=v"(r) : "v"(a.v), "v"(b.v));
  return {r};
}
#endif

// u times v by the rounding form A; with A = fused, u is the first operand.
template <arith A, class V>
QVN_SIMD_INLINE V cprod(V u, V v) {
  if constexpr (A == arith::fused) {
    return fmaddsub(dup_re(u), v, mul(dup_im(u), swap_pairs(v)));
  } else if constexpr (A == arith::sep) {
    return addsub(mul(dup_re(u), v), mul(dup_im(u), swap_pairs(v)));
  } else {
    return add(mul(dup_re(u), v), mul(dup_im(u), swap_pairs(flip_im(v))));
  }
}

// One element of C by its case: t and b are the column factor and beta in
// every complex lane, x the (conjugated) x, c the old C.
template <arith A, kase K, int F, class V>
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
template <int L, acc Acc>
QVN_SIMD_INLINE typename cvec<L>::V load_at(const float* p) {
  using V = typename cvec<L>::V;
  if constexpr (L == 1) {
    return load_c1(p);
  } else if constexpr (Acc == acc::aligned) {
    return simd::load<V>(p);
  } else if constexpr (L == 4 && Acc == acc::halves) {
#ifdef __AVX__
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4), 1)};
#endif
  } else {
    return loadu<V>(p);
  }
}
template <int L, acc Acc>
QVN_SIMD_INLINE void store_at(float* p, typename cvec<L>::V v) {
  if constexpr (L == 1) {
    store_c1(p, v);
  } else if constexpr (Acc == acc::aligned) {
    simd::store(p, v);
  } else if constexpr (L == 4 && Acc == acc::halves) {
#ifdef __AVX__
    _mm_storeu_ps(p, _mm256_castps256_ps128(v.v));
    _mm_storeu_ps(p + 4, _mm256_extractf128_ps(v.v, 1));
#endif
  } else {
    storeu(p, v);
  }
}

#ifdef __AVX512F__
// 64-bit byte offsets of eight strided complex elements: lane l at
// l * incx * 8, formed in 64-bit arithmetic so that no increment wraps.
QVN_SIMD_INLINE __m512i gather_offsets(int64_t incx) {
  const int64_t s = incx * 8;
  return _mm512_set_epi64(7 * s, 6 * s, 5 * s, 4 * s, 3 * s, 2 * s, s, 0);
}
QVN_SIMD_INLINE f32x16 gather8(const float* p, __m512i off, __mmask8 k) {
  return {_mm512_castpd_ps(_mm512_mask_i64gather_pd(_mm512_setzero_pd(), k, off, p, 1))};
}
#endif

// L elements of a strided x from element p on (inc in complex elements).
template <int L>
QVN_SIMD_INLINE typename cvec<L>::V load_strided_x(const float* p, int64_t inc) {
  if constexpr (L == 1) {
    return load_c1(p);
  } else if constexpr (L == 2) {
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
}

// ---- row steps of one column ---------------------------------------------------------------
// Blocks of U steps of L elements from row i while a whole block fits below
// `end`; returns the first row not done. XAcc moves a contiguous x; Strided
// reads x at incx instead.
template <int L, int U, acc CAcc, acc XAcc, bool Strided, arith A, kase K, int F, bool CX>
QVN_SIMD_INLINE int64_t blocks(int64_t i, int64_t end, float* c, const float* x, int64_t incx,
                               const float* ts, const float* bs) {
  using V = typename cvec<L>::V;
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
template <bool Strided, arith A, kase K, int F, bool CX>
QVN_SIMD_INLINE void rows(int64_t i, int64_t end, float* c, const float* x, int64_t incx,
                          const float* ts, const float* bs) {
  blocks<1, 1, acc::unaligned, acc::unaligned, Strided, A, K, F, CX>(i, end, c, x, incx, ts, bs);
}

#ifdef __AVX512F__
// Steps of eight elements under the mask of the rows left (zeroing loads,
// masked stores and gathers: rows past `end` are neither read nor written).
template <bool Strided, arith A, kase K, int F, bool CX>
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

// ---- the SSE shapes ----------------------------------------------------------------------------
// Blocks of eight rows in four 2-element registers, then pairs while two
// rows remain, then one row. FV is the form of the blocks and pairs, FR of
// the single rows.
template <acc CAcc, acc XAcc, bool Strided, arith A, kase K, int FV, int FR, bool CX>
QVN_SIMD_INLINE void eights_pairs_one(int64_t i, int64_t m, float* c, const float* x,
                                      int64_t incx, const float* t, const float* b) {
  i = blocks<2, 4, CAcc, XAcc, Strided, A, K, FV, CX>(i, m, c, x, incx, t, b);
  i = blocks<2, 1, CAcc, acc::unaligned, Strided, A, K, FV, CX>(i, m, c, x, incx, t, b);
  rows<Strided, A, K, FR, CX>(i, m, c, x, incx, t, b);
}

// Unaligned from row 0: the path depends on the argument values only.
template <arith A, kase K, int FV, int FR, bool CX>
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
template <bool AlignedX, arith A, kase K, int FV, int FR, bool CX>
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

// ---- the member ------------------------------------------------------------------------------
// P provides
//   static constexpr arith A;
//   template <kase K, bool CX, bool CY> static void column(int64_t m, float* c, const float* x,
//       int64_t incx, const float* t, const float* beta);
// (t and beta as complex pairs; for kase::scale x is not read).

// Only N, n, T and t leave a vector as it is.
QVN_SIMD_INLINE bool conjugates(const char* letter) {
  const char l = *letter;
  return !(l == 'N' || l == 'n' || l == 'T' || l == 't');
}

template <class P, kase K, bool CX, bool CY>
QVN_SIMD_INLINE void columns(int64_t m, int64_t n, const float* alpha, const float* x,
                             int64_t incx, const float* y, int64_t incy, const float* beta,
                             float* c, int64_t ldc) {
  const f32x4 a = load_c1(alpha);
  for (int64_t j = 0; j < n; ++j) {
    f32x4 yj = load_c1(y + 2 * j * incy);
    if constexpr (CY) yj = flip_im(yj);
    // The column factor y'_j times alpha, y'_j the first operand.
    alignas(16) float t[4];
    storeu(t, cprod<P::A>(yj, a));
    P::template column<K, CX, CY>(m, c + 2 * j * ldc, x, incx, t, beta);
  }
}

template <class P, kase K>
QVN_SIMD_INLINE void nest(bool cx, bool cy, int64_t m, int64_t n, const float* alpha,
                          const float* x, int64_t incx, const float* y, int64_t incy,
                          const float* beta, float* c, int64_t ldc) {
  if (cx) {
    if (cy) return columns<P, K, true, true>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
    return columns<P, K, true, false>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
  }
  if (cy) return columns<P, K, false, true>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
  columns<P, K, false, false>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
}

template <class P>
QVN_SIMD_INLINE void body(const char* transa, const char* transb, const int64_t* pm,
                          const int64_t* pn, const float* alpha, const float* x,
                          const int64_t* pincx, const float* y, const int64_t* pincy,
                          const float* beta, float* c, const int64_t* pldc) {
  const int64_t m = *pm;
  if (m <= 0) return;
  const int64_t n = *pn;
  if (n <= 0) return;
  const int64_t ldc = *pldc;
  const bool cx = conjugates(transa), cy = conjugates(transb);
  if (l3::is_zero<c_elem>(alpha)) {
    // x and y are not read.
    if (l3::is_one<c_elem>(beta)) return;
    const bool zero_fill = l3::is_zero<c_elem>(beta);
    for (int64_t j = 0; j < n; ++j) {
      if (zero_fill)
        k1::zero_column(2 * m, c + 2 * j * ldc);
      else
        P::template column<kase::scale, false, false>(m, c + 2 * j * ldc, nullptr, 1, beta, beta);
    }
    return;
  }
  const int64_t incx = *pincx, incy = *pincy;
  if (l3::is_zero<c_elem>(beta))
    nest<P, kase::store>(cx, cy, m, n, alpha, x, incx, y, incy, beta, c, ldc);
  else if (l3::is_one<c_elem>(beta))
    nest<P, kase::update>(cx, cy, m, n, alpha, x, incx, y, incy, beta, c, ldc);
  else
    nest<P, kase::general>(cx, cy, m, n, alpha, x, incx, y, incy, beta, c, ldc);
}

}  // namespace k1c
QVN_TARGET_NS_END

// Defines a single-complex rank-1 member (inside the target's namespace).
#define QVN_CGEMM_K1_MEMBER(name, P)                                                             \
  void name(const char* transa, const char* transb, const int64_t* m, const int64_t* n,          \
            const float* alpha, const float* x, const int64_t* incx, const float* y,             \
            const int64_t* incy, const float* beta, float* c, const int64_t* ldc) {              \
    k1c::body<P>(transa, transb, m, n, alpha, x, incx, y, incy, beta, c, ldc);                   \
  }
