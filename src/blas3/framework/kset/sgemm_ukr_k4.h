// The packed SGEMM micro-kernel of a kernel set whose packed B groups the
// depth in fours (the many-core set built on the four-step multiply-add):
// the loops and tiles of dgemm_ukr.h over that B layout.
//
// Packed B (sl3_pack_b_*_4fmaps): a column sliver of w columns holds its
// depth in groups of four while four remain, then a pair (if the depth has
// bit 1), then a single (bit 0); a group of g steps starting at step s
// holds column j's g values side by side at w*s + g*j. Packed A is the
// plain row-sliver layout.
//
// Arithmetic as in dgemm_ukr.h with one sum per tile: each element's sum
// starts at +0.0 and takes one fused multiply-add per depth step in
// ascending order (a four-step multiply-add is four of them in order), so
// neither the tile nor the grouping changes a value. The depth runs in
// pairs of four-groups, then the 4-, 2- and 1-step groups of its low bits.
#pragma once

#include <cstdint>

#include "blas3/framework/kset/dgemm_ukr.h"

QVN_TARGET_NS_BEGIN
namespace dukr4 {

using dukr::elem_of;
using dukr::rv;
using dukr::tile_row;

// One group of G depth steps: step t of A at a + t*H, B(t, j) at b + G*j + t.
template <class O, class R, int NV, int W, int G, int H>
QVN_SIMD_INLINE void group(R (&acc)[NV][W], const typename O::elem* a,
                           const typename O::elem* b) {
  constexpr int L = O::lanes;
#pragma GCC unroll 4
  for (int t = 0; t < G; ++t) {
    R x[NV];
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) x[v] = O::load(a + t * H + v * L);
#pragma GCC unroll 32
    for (int j = 0; j < W; ++j) {
      const R bj = O::bcast(b + G * j + t);
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) acc[v][j] = O::fma(x[v], bj, acc[v][j]);
    }
  }
}

template <class P, int H, int W, bool Beta0>
QVN_OUT_OF_LINE void tile(int64_t k, const elem_of<P>* a, const elem_of<P>* b, elem_of<P>* c,
                          int64_t ldc) {
  using R = typename tile_row<P, H>::R;
  using O = rv<R>;
  constexpr int NV = tile_row<P, H>::nv, L = O::lanes;
  constexpr int es = static_cast<int>(sizeof(elem_of<P>));
  constexpr int lines_a = (8 * H * es + 63) / 64, lines_b = (8 * W * es + 63) / 64;
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j) simd::prefetch(c + j * ldc, (H - 1) * es);
  R acc[NV][W];
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v)
#pragma GCC unroll 32
    for (int j = 0; j < W; ++j) acc[v][j] = O::zero();
  const int64_t q = k / 8;
  for (int64_t it = 0; it < q; ++it) {
#pragma GCC unroll 32
    for (int l = 0; l < lines_a; ++l) simd::prefetch(a, P::pf_a + 64 * l);
#pragma GCC unroll 32
    for (int l = 0; l < lines_b; ++l) simd::prefetch(b, P::pf_b + 64 * l);
    group<O, R, NV, W, 4, H>(acc, a, b);
    group<O, R, NV, W, 4, H>(acc, a + 4 * H, b + 4 * W);
    a += 8 * H;
    b += 8 * W;
  }
  if (k & 4) {
    group<O, R, NV, W, 4, H>(acc, a, b);
    a += 4 * H;
    b += 4 * W;
  }
  if (k & 2) {
    group<O, R, NV, W, 2, H>(acc, a, b);
    a += 2 * H;
    b += 2 * W;
  }
  if (k & 1) group<O, R, NV, W, 1, H>(acc, a, b);
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j)
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) {
      elem_of<P>* cj = c + j * ldc + v * L;
      O::store(cj, Beta0 ? acc[v][j] : O::add(O::load(cj), acc[v][j]));
    }
}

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
  col_tails<P, H, dukr::top_bit_below(P::nr), Beta0>(n - j, k, a, b, c, ldc);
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
  row_tails<P, dukr::top_bit_below(P::mr), Beta0>(m - i, n, k, a, b, c, ldc);
}

// The four-step B pack of one sliver of W columns: src at op(B)(0, j0).
// Trans: op(B)(p, j) at src[j + p*ld], else at src[p + j*ld].
template <int W, bool Trans, class F>
QVN_SIMD_INLINE void pack_sliver(int64_t k, const F* src, int64_t ld, F s, F* dst) {
  auto at = [&](int64_t p, int64_t j) { return Trans ? src[j + p * ld] : src[p + j * ld]; };
  int64_t p = 0;
  auto put = [&](int g) {
    F* d = dst + p * W;
    for (int j = 0; j < W; ++j)
      for (int t = 0; t < g; ++t) d[g * j + t] = s * at(p + t, j);
    p += g;
  };
  while (k - p >= 4) put(4);
  if ((k - p) & 2) put(2);
  if ((k - p) & 1) put(1);
}

template <int W, bool Trans, class F>
QVN_SIMD_INLINE void pack_tails(int64_t rem, int64_t k, const F*& src, int64_t ld, F s, F*& dst) {
  if (rem & W) {
    pack_sliver<W, Trans>(k, src, ld, s, dst);
    src += Trans ? W : W * ld;
    dst += W * k;
  }
  if constexpr (W > 1) pack_tails<W / 2, Trans>(rem, k, src, ld, s, dst);
}

// (K, N, source, ld, factor, destination): N columns of s*op(B) in slivers
// of NR columns, then the powers of two of the rest, largest first.
template <int NR, bool Trans, class F>
QVN_SIMD_INLINE void pack_b(const int64_t* pk, const int64_t* pn, const F* src,
                            const int64_t* pld, const F* ps, F* dst) {
  const int64_t k = *pk, n = *pn, ld = *pld;
  const F s = *ps;
  if (k <= 0 || n <= 0) return;
  int64_t j = 0;
  for (; n - j >= NR; j += NR) {
    pack_sliver<NR, Trans>(k, src, ld, s, dst);
    src += Trans ? NR : NR * ld;
    dst += NR * k;
  }
  pack_tails<dukr::top_bit_below(NR), Trans>(n - j, k, src, ld, s, dst);
}

}  // namespace dukr4
QVN_TARGET_NS_END

// The two members of one target, under their own names.
#define QVN_GEMM_UKR_K4_MEMBERS(adding, storing, policy)                                  \
  void adding(const int64_t* m, const int64_t* n, const int64_t* k,                       \
              const dukr::elem_of<policy>*, const dukr::elem_of<policy>* a,               \
              const dukr::elem_of<policy>* b, dukr::elem_of<policy>* c, int64_t ldc) {    \
    dukr4::kernel<policy, false>(m, n, k, a, b, c, ldc);                                  \
  }                                                                                       \
  void storing(const int64_t* m, const int64_t* n, const int64_t* k,                      \
               const dukr::elem_of<policy>*, const dukr::elem_of<policy>* a,              \
               const dukr::elem_of<policy>* b, dukr::elem_of<policy>* c, int64_t ldc) {   \
    dukr4::kernel<policy, true>(m, n, k, a, b, c, ldc);                                   \
  }
