// The GEMM rank-1 (K = 1) members of the real precisions, one template for
// every target and precision (namespace k1). The complex members are one
// template over the real type in rank1_complex.h, which reuses the cases
// and the zero fill below.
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
