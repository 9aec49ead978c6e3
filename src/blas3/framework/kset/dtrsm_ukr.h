// The packed TRSM kernels of the real-precision avx2, avx512 and avx512_tkr
// kernel sets: one template over the set's micro-kernel policy (whose
// vector element is the precision's real type), the side and the triangle.
// Include only from a file compiled for one of those targets.
//
// A call solves the m x n block C against the diagonal block (order k) of a
// packed triangle whose off-diagonal entries are stored negated and whose
// diagonal holds the multipliers (1/d, or 1.0 for a unit diagonal). Side L:
// packed A holds the triangle's rows of the block (row slivers of m_r), packed
// B the solution copy (column slivers of n_r); side R the other way round.
// `offset` steps are solved already on the side where the substitution
// starts; their values are read from the solution copy.
//
// Each tile (one row sliver by one column sliver) runs, element by element:
//   1. the update: the sum over the steps solved before the tile, in
//      increasing step, of A*B by fused multiply-adds from +0.0, split into
//      the partial sums of the micro-kernel for the tile's shape;
//   2. r = sum + C, one addition;
//   3. the substitution inside the tile: position q is solved as
//      x(q) = r(q) * D(q) (never a division), then each unsolved position u
//      takes r(u) := fma(F(q, u), x(q), r(u)); positions in the order of the
//      substitution (left upper and right lower backwards);
//   4. the solved tile goes to C and to the solution copy at its own steps.
// Tiles run in the order of the substitution, so every update finds its
// solved steps in the copy. Nothing outside the block, the triangle's read
// entries and the copy's own steps is read or written.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas3/framework/kset/dgemm_ukr.h"

QVN_TARGET_NS_BEGIN
namespace dtk {

template <int G, class F>
QVN_SIMD_INLINE void by_size_below(int64_t g, F&& f) {
  if (g == G) {
    f(std::integral_constant<int, G>{});
    return;
  }
  if constexpr (G > 1) by_size_below<G / 2>(g, f);
}
// Calls f with the compile-time sliver size g (full, or a power of two below).
template <int Full, class F>
QVN_SIMD_INLINE void by_size(int64_t g, F&& f) {
  if (g == Full)
    f(std::integral_constant<int, Full>{});
  else
    by_size_below<dukr::top_bit_below(Full)>(g, f);
}

// The slivers of `count` lines cut by `full`: f(start, size) in panel order,
// or from the last sliver back to the first.
template <class F>
QVN_SIMD_INLINE void slivers_forward(int64_t count, int64_t full, F&& f) {
  int64_t s = 0;
  for (; count - s >= full; s += full) f(s, full);
  for (int64_t g = dukr::top_bit_below(static_cast<int>(full)); g >= 1; g /= 2)
    if ((count - s) & g) f(s, g), s += g;
}
template <class F>
QVN_SIMD_INLINE void slivers_backward(int64_t count, int64_t full, F&& f) {
  const int64_t whole = count / full * full;
  int64_t s = count;
  for (int64_t g = 1; g < full; g *= 2)
    if ((count - whole) & g) s -= g, f(s, g);
  for (s = whole - full; s >= 0; s -= full) f(s, full);
}

// One tile: H rows (the sliver at a), W columns (the sliver at b), `solved`
// steps of the substitution done before it.
template <class P, int H, int W, bool Left, bool Upper>
QVN_OUT_OF_LINE void tile(int64_t k, int64_t solved, dukr::elem_of<P>* a, dukr::elem_of<P>* b,
                          dukr::elem_of<P>* c, int64_t ldc) {
  using F = dukr::elem_of<P>;
  using R = typename dukr::tile_row<P, H>::R;
  using O = dukr::rv<R>;
  constexpr int NV = dukr::tile_row<P, H>::nv, L = O::lanes, T = Left ? H : W;
  // First step of the tile's diagonal block, and of its update.
  const int64_t d = Left == Upper ? k - solved - T : solved;
  const int64_t u0 = Left == Upper ? d + T : 0;
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j) simd::prefetch(c + j * ldc, (H - 1) * static_cast<int>(sizeof(F)));

  R acc[NV][W];
  dukr::accumulate<P, H, W>(solved, a + u0 * H, b + u0 * W, acc);
  F y[W][H];  // the tile, column by column
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j)
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v)
      O::store(&y[j][v * L], O::add(O::load(c + j * ldc + v * L), acc[v][j]));

  if constexpr (Left) {
    const F* tri = a + d * H;  // step d + q of row u at tri[q*H + u]
    for (int j = 0; j < W; ++j)
      for (int s = 0; s < H; ++s) {
        const int q = Upper ? H - 1 - s : s;
        const F x = y[j][q] * tri[q * H + q];
        y[j][q] = x;
        for (int u = Upper ? 0 : q + 1; u < (Upper ? q : H); ++u)
          y[j][u] = simd::sfma(tri[q * H + u], x, y[j][u]);
      }
  } else {
    const F* tri = b + d * W;  // step d + q of column u at tri[q*W + u]
    for (int i = 0; i < H; ++i)
      for (int s = 0; s < W; ++s) {
        const int q = Upper ? s : W - 1 - s;
        const F x = y[q][i] * tri[q * W + q];
        y[q][i] = x;
        for (int u = Upper ? q + 1 : 0; u < (Upper ? W : q); ++u)
          y[u][i] = simd::sfma(tri[q * W + u], x, y[u][i]);
      }
  }

  // The solution into C and into the copy at the tile's steps d .. d+T-1.
  F* copy = Left ? b + d * W : a + d * H;
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j)
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) O::store(c + j * ldc + v * L, O::load(&y[j][v * L]));
  for (int j = 0; j < W; ++j)
    for (int i = 0; i < H; ++i) {
      if constexpr (Left)
        copy[i * W + j] = y[j][i];
      else
        copy[j * H + i] = y[j][i];
    }
}

template <class P, bool Left, bool Upper>
QVN_SIMD_INLINE void solve(const int64_t* pm, const int64_t* pn, const int64_t* pk,
                           dukr::elem_of<P>* a, dukr::elem_of<P>* b, dukr::elem_of<P>* c,
                           int64_t ldc, int64_t offset) {
  const int64_t m = *pm, n = *pn, k = *pk;
  if (m <= 0 || n <= 0) return;
  auto run = [&](int64_t r0, int64_t h, int64_t c0, int64_t w, int64_t solved) {
    by_size<P::mr>(h, [&](auto hc) {
      by_size<P::nr>(w, [&](auto wc) {
        tile<P, decltype(hc)::value, decltype(wc)::value, Left, Upper>(
            k, solved, a + r0 * k, b + c0 * k, c + r0 + c0 * ldc, ldc);
      });
    });
  };
  if constexpr (Left) {
    // Row slivers in the order of the substitution; the columns are
    // independent.
    int64_t solved = offset;
    auto rows = [&](int64_t r0, int64_t h) {
      slivers_forward(n, P::nr, [&](int64_t c0, int64_t w) { run(r0, h, c0, w, solved); });
      solved += h;
    };
    if constexpr (Upper)
      slivers_backward(m, P::mr, rows);
    else
      slivers_forward(m, P::mr, rows);
  } else {
    // Rows are independent; column slivers in the order of the substitution.
    slivers_forward(m, P::mr, [&](int64_t r0, int64_t h) {
      int64_t solved = offset;
      auto cols = [&](int64_t c0, int64_t w) {
        run(r0, h, c0, w, solved);
        solved += w;
      };
      if constexpr (Upper)
        slivers_forward(n, P::nr, cols);
      else
        slivers_backward(n, P::nr, cols);
    });
  }
}

}  // namespace dtk
QVN_TARGET_NS_END

// The four members of one target, under their own names.
#define QVN_TRSM_UKR_MEMBER(name, policy, left, upper)                                     \
  int64_t name(const int64_t* m, const int64_t* n, const int64_t* k,                         \
               const dukr::elem_of<policy>*, dukr::elem_of<policy>* a,                       \
               dukr::elem_of<policy>* b, dukr::elem_of<policy>* c, int64_t ldc,              \
               int64_t offset) {                                                             \
    dtk::solve<policy, left, upper>(m, n, k, a, b, c, ldc, offset);                          \
    return 0;                                                                                \
  }
#define QVN_DTRSM_UKR_MEMBER(name, policy, left, upper) \
  QVN_TRSM_UKR_MEMBER(name, policy, left, upper)
