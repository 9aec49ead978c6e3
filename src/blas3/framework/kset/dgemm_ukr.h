// The packed GEMM micro-kernel of the avx2, avx512 and avx512_tkr kernel
// sets of the real precisions: one template over the vector type (whose
// element is the precision's real type), the register block and the number
// of partial sums each tile keeps. Include it only from a file compiled for
// one of those targets, which instantiates it with its policy:
//
//   struct policy {  // e.g. blas3/d/<target>/dl3_ks_policy_<target>.h
//     using V = simd::f64x4;                  // the target's vector
//     static constexpr int mr = 12, nr = 4;   // register block
//     static constexpr int unroll = 4;        // depth steps per unrolled pass
//     static constexpr bool trmm_first_product = true;  // see dtrmm_ukr.h
//     static constexpr int pf_a = 704, pf_b = 640;     // prefetch distances
//     static constexpr int sums(int h, int w);  // partial sums of an h x w tile
//   };
//
// Arithmetic, element by element (this is what the reference program
// repeats): the sum over the depth starts at +0.0 and takes one fused
// multiply-add per step. A tile with S partial sums (S = 1, 2 or 4) sends
// step p of the first 4*floor(k/4) steps into sum p mod S, then joins them as
// s0 + s1 or (s0 + s1) + (s2 + s3), then adds the remaining steps into the
// result in order. The adding form stores C + sum (one addition), the storing
// form the sum alone. With S = 1 the tile shape therefore does not matter.
//
// Tiles of h >= lanes rows hold each tile column in h/lanes vectors down the
// rows and broadcast one B value per column and step; narrower tiles use a
// narrower vector of exactly h rows (one element for h = 1; h separate
// elements where the SIMD layer has no vector of h lanes of the type), so
// every load of
// A and every access of C covers only the tile's own elements. Loads never
// run ahead of the loop test: the kernel reads nothing past either panel.
#pragma once

#include <cstdint>
#include <type_traits>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace dukr {

// ---- one tile column's rows: a vector type, or a lone element ------------
template <class R, bool Scalar = std::is_floating_point<R>::value>
struct rv;

template <class F>
struct rv<F, true> {
  using elem = F;
  static constexpr int lanes = 1;
  static QVN_SIMD_INLINE F zero() { return F(0); }
  static QVN_SIMD_INLINE F load(const F* p) { return simd::ld(p); }
  static QVN_SIMD_INLINE F bcast(const F* p) { return simd::ld(p); }
  static QVN_SIMD_INLINE F fma(F a, F b, F c) { return simd::sfma(a, b, c); }
  static QVN_SIMD_INLINE F add(F a, F b) { return a + b; }
  static QVN_SIMD_INLINE void store(F* p, F v) { simd::st(p, v); }
};

template <class V>
struct rv<V, false> {
  using elem = typename V::elem;
  static constexpr int lanes = V::lanes;
  static QVN_SIMD_INLINE V zero() { return simd::zero<V>(); }
  static QVN_SIMD_INLINE V load(const elem* p) { return simd::loadu<V>(p); }
  static QVN_SIMD_INLINE V bcast(const elem* p) { return simd::broadcast<V>(simd::ld(p)); }
  static QVN_SIMD_INLINE V fma(V a, V b, V c) { return simd::fma(a, b, c); }
  static QVN_SIMD_INLINE V add(V a, V b) { return simd::add(a, b); }
  static QVN_SIMD_INLINE void store(elem* p, V v) { simd::storeu(p, v); }
};

// The narrow vectors of the layer by element and lane count (void: none;
// those rows are then held as separate elements).
template <class F, int H>
struct narrow_vec {
  using type = void;
};
template <>
struct narrow_vec<double, 2> {
  using type = simd::f64x2;
};
template <>
struct narrow_vec<double, 4> {
  using type = simd::f64x4;
};
template <>
struct narrow_vec<float, 4> {
  using type = simd::f32x4;
};
template <>
struct narrow_vec<float, 8> {
  using type = simd::f32x8;
};

// The vector that holds h rows: the target's vector when h fills whole
// vectors, else the vector of exactly h lanes, else h lone elements.
template <class V, int H, bool Whole = (H >= V::lanes)>
struct row_pick {
  static_assert(H % V::lanes == 0, "a tile height is a whole number of vectors");
  using R = V;
  static constexpr int nv = H / V::lanes;
};
template <class V, int H>
struct row_pick<V, H, false> {
  static_assert(H == 1 || H == 2 || H == 4 || H == 8, "narrow tiles have 8, 4, 2 or 1 rows");
  using F = typename V::elem;
  using N = typename narrow_vec<F, H>::type;
  static constexpr bool lone = H == 1 || std::is_void<N>::value;
  using R = typename std::conditional<lone, F, N>::type;
  static constexpr int nv = lone ? H : 1;
};

// The element type of a policy's vectors (the precision's real type).
template <class P>
using elem_of = typename P::V::elem;

constexpr int top_bit_below(int g) {
  int b = 1;
  while (b * 2 < g) b *= 2;
  return b;
}

// One step of depth: column j of the tile gains a(:, step) * b(step, j).
template <class O, class R, int NV, int W>
QVN_SIMD_INLINE void step(R (&acc)[NV][W], const typename O::elem* a, const typename O::elem* b) {
  constexpr int L = O::lanes;
  R x[NV];
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v) x[v] = O::load(a + v * L);
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j) {
    const R bj = O::bcast(b + j);
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) acc[v][j] = O::fma(x[v], bj, acc[v][j]);
    // The 12 x 4 block of 4-lane vectors fills all sixteen registers, the
    // 24 x 8 block of 8-lane vectors most of the 32: left alone, the compiler
    // reloads A from memory, rotates sums between registers, starts later
    // steps' loads early and spills a sum (about a quarter of the avx2
    // multiply-add rate). Pinning each column's sums after its multiply-adds
    // keeps the step in source order (no bits change).
    if constexpr (NV == 3) {
      R t = bj;
      simd::keep(acc[0][j], acc[1][j], acc[2][j], t);
    }
  }
}

// The vector type and count that hold one tile column of H rows.
template <class P, int H>
using tile_row = row_pick<typename P::V, H>;

// The sums over k depth steps of an H x W tile: out[v][j] holds rows
// v*lanes.. of column j. a and b point at the first step of the tile's
// slivers (a step is H values of A, W values of B). Partial sums as the
// policy gives them for the tile's shape, joined before the last k mod 4
// steps.
//
// Seeded, the first partial sum starts from the values in `out` instead of
// +0.0 (the triangle part of a triangular product); the partial sums are then
// joined only when the unrolled loop ran. Unseeded it makes no difference.
template <class P, int H, int W>
QVN_SIMD_INLINE void accumulate(int64_t k, const elem_of<P>* a, const elem_of<P>* b,
                                typename tile_row<P, H>::R (&out)[tile_row<P, H>::nv][W],
                                bool seeded = false) {
  using R = typename tile_row<P, H>::R;
  using O = rv<R>;
  constexpr int NV = tile_row<P, H>::nv, S = P::sums(H, W), U = P::unroll;
  static_assert(S == 1 || (U == 4 && (S == 2 || S == 4)), "partial sums split groups of four");
  constexpr int es = static_cast<int>(sizeof(elem_of<P>));
  constexpr int lines_a = (U * H * es + 63) / 64, lines_b = (U * W * es + 63) / 64;

  R acc[S][NV][W];
#pragma GCC unroll 4
  for (int s = 0; s < S; ++s)
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v)
#pragma GCC unroll 32
      for (int j = 0; j < W; ++j) acc[s][v][j] = O::zero();
  if (seeded)
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v)
#pragma GCC unroll 32
      for (int j = 0; j < W; ++j) acc[0][v][j] = out[v][j];

  const int64_t q = k / U;
  for (int64_t it = 0; it < q; ++it) {
#pragma GCC unroll 32
    for (int l = 0; l < lines_a; ++l) simd::prefetch(a, P::pf_a + 64 * l);
#pragma GCC unroll 32
    for (int l = 0; l < lines_b; ++l) simd::prefetch(b, P::pf_b + 64 * l);
#pragma GCC unroll 8
    for (int s = 0; s < U; ++s) step<O, R, NV, W>(acc[s % S], a + s * H, b + s * W);
    a += U * H;
    b += U * W;
  }
  // Join the partial sums before the last steps.
  if constexpr (S >= 2) {
    if (q > 0)
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v)
#pragma GCC unroll 32
        for (int j = 0; j < W; ++j) {
          R t = O::add(acc[0][v][j], acc[1][v][j]);
          if constexpr (S == 4) t = O::add(t, O::add(acc[2][v][j], acc[3][v][j]));
          acc[0][v][j] = t;
        }
  }
  for (int64_t r = q * U; r < k; ++r) {
    step<O, R, NV, W>(acc[0], a, b);
    a += H;
    b += W;
  }
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v)
#pragma GCC unroll 32
    for (int j = 0; j < W; ++j) out[v][j] = acc[0][v][j];
}

// One h x w tile over the whole depth; a and b point at the tile's slivers.
template <class P, int H, int W, bool Beta0>
QVN_OUT_OF_LINE void tile(int64_t k, const elem_of<P>* a, const elem_of<P>* b, elem_of<P>* c,
                          int64_t ldc) {
  using R = typename tile_row<P, H>::R;
  using O = rv<R>;
  constexpr int NV = tile_row<P, H>::nv, L = O::lanes;
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j)
    simd::prefetch(c + j * ldc, (H - 1) * static_cast<int>(sizeof(elem_of<P>)));
  R acc[NV][W];
  accumulate<P, H, W>(k, a, b, acc);
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j)
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) {
      elem_of<P>* cj = c + j * ldc + v * L;
      O::store(cj, Beta0 ? acc[v][j] : O::add(O::load(cj), acc[v][j]));
    }
}

// The tiles of one row sliver of H rows, left to right: whole column slivers,
// then the tails of the remaining columns' bits, widest first.
template <class P, int H, int W, bool Beta0>
QVN_SIMD_INLINE void col_tails(int64_t rem, int64_t k, const elem_of<P>* a, const elem_of<P>*& b,
                               elem_of<P>*& c, int64_t ldc) {
  if (rem & W) {
    tile<P, H, W, Beta0>(k, a, b, c, ldc);
    b += W * k;
    c += W * ldc;
  }
  if constexpr (W > 1) col_tails<P, H, W / 2, Beta0>(rem, k, a, b, c, ldc);
}

template <class P, int H, bool Beta0>
QVN_SIMD_INLINE void row(int64_t n, int64_t k, const elem_of<P>* a, const elem_of<P>* b,
                         elem_of<P>* c, int64_t ldc) {
  int64_t j = 0;
  for (; n - j >= P::nr; j += P::nr) {
    tile<P, H, P::nr, Beta0>(k, a, b, c, ldc);
    b += P::nr * k;
    c += P::nr * ldc;
  }
  col_tails<P, H, top_bit_below(P::nr), Beta0>(n - j, k, a, b, c, ldc);
}

template <class P, int H, bool Beta0>
QVN_SIMD_INLINE void row_tails(int64_t rem, int64_t n, int64_t k, const elem_of<P>*& a,
                               const elem_of<P>* b, elem_of<P>*& c, int64_t ldc) {
  if (rem & H) {
    row<P, H, Beta0>(n, k, a, b, c, ldc);
    a += H * k;
    c += H;
  }
  if constexpr (H > 1) row_tails<P, H / 2, Beta0>(rem, n, k, a, b, c, ldc);
}

template <class P, bool Beta0>
QVN_SIMD_INLINE void kernel(const int64_t* pm, const int64_t* pn, const int64_t* pk,
                            const elem_of<P>* a, const elem_of<P>* b, elem_of<P>* c, int64_t ldc) {
  const int64_t m = *pm, n = *pn, k = *pk;
  if (m <= 0 || n <= 0) return;
  int64_t i = 0;
  for (; m - i >= P::mr; i += P::mr) {
    row<P, P::mr, Beta0>(n, k, a, b, c, ldc);
    a += P::mr * k;
    c += P::mr;
  }
  row_tails<P, top_bit_below(P::mr), Beta0>(m - i, n, k, a, b, c, ldc);
}

}  // namespace dukr
QVN_TARGET_NS_END

// The two members of one target and precision, under their own names.
#define QVN_GEMM_UKR_MEMBERS(adding, storing, policy)                                     \
  void adding(const int64_t* m, const int64_t* n, const int64_t* k,                       \
              const dukr::elem_of<policy>*, const dukr::elem_of<policy>* a,               \
              const dukr::elem_of<policy>* b, dukr::elem_of<policy>* c, int64_t ldc) {    \
    dukr::kernel<policy, false>(m, n, k, a, b, c, ldc);                                   \
  }                                                                                       \
  void storing(const int64_t* m, const int64_t* n, const int64_t* k,                      \
               const dukr::elem_of<policy>*, const dukr::elem_of<policy>* a,              \
               const dukr::elem_of<policy>* b, dukr::elem_of<policy>* c, int64_t ldc) {   \
    dukr::kernel<policy, true>(m, n, k, a, b, c, ldc);                                    \
  }
#define QVN_DGEMM_UKR_MEMBERS(adding, storing, policy) QVN_GEMM_UKR_MEMBERS(adding, storing, policy)
