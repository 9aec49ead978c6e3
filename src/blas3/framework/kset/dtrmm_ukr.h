// The packed TRMM kernels of the real-precision avx2, avx512 and avx512_tkr
// kernel sets: one template over the set's micro-kernel policy (whose
// vector element is the precision's real type), the side and the triangle.
// Include only from a file compiled for one of those targets.
//
// A call stores C := X*Y over an m x n block (C is never read): side L, X is
// the packed triangle (row slivers, packed A) and Y packed B; side R, X is a
// block of B (packed A) and Y the packed triangle (column slivers, packed
// B). Row i (side L) or column j (side R) of the block has its diagonal at
// step offset + i (offset + j). Only the triangle's own entries are read:
// the other side of the diagonal and the steps outside an entry's range may
// hold anything.
//
// Element by element, over its steps in increasing order:
//   triangle first (left upper, right lower): the triangle's steps from the
//     diagonal on, then the rest of the depth. The sum starts with the
//     diagonal term: its plain product where the policy says so (avx2), else
//     a fused multiply-add onto +0.0; the rest of the triangle follows by
//     fused multiply-adds, then the rectangular part with the micro-kernel's
//     partial sums, the first of which starts from the triangle's sum;
//   triangle last (left lower, right upper): the rectangular part from +0.0
//     with the partial sums, then the triangle's steps up to the diagonal.
#pragma once

#include <cstdint>

#include "blas3/framework/kset/dgemm_ukr.h"
#include "blas3/framework/kset/dtrsm_ukr.h"

QVN_TARGET_NS_BEGIN
namespace dtm {

// One tile: H rows (the sliver at a), W columns (the sliver at b), its first
// diagonal entry at step d.
template <class P, int H, int W, bool Left, bool Upper>
QVN_OUT_OF_LINE void tile(int64_t k, int64_t d, const dukr::elem_of<P>* a,
                          const dukr::elem_of<P>* b, dukr::elem_of<P>* c, int64_t ldc) {
  using F = dukr::elem_of<P>;
  using R = typename dukr::tile_row<P, H>::R;
  using O = dukr::rv<R>;
  constexpr int NV = dukr::tile_row<P, H>::nv, L = O::lanes, T = Left ? H : W;
  constexpr bool first = Left == Upper;  // triangle first
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j) simd::prefetch(c + j * ldc, (H - 1) * static_cast<int>(sizeof(F)));

  // The triangle's steps d .. d+T-1 of entry (i, j), in increasing step:
  // side L row i takes step d+s for s >= i (upper) or s <= i (lower); side R
  // column j for s <= j (upper) or s >= j (lower).
  auto triangle = [&](F(&y)[W][H], bool start) {
    for (int j = 0; j < W; ++j)
      for (int i = 0; i < H; ++i) {
        const int pos = Left ? i : j;
        const int lo = Upper == Left ? pos : 0, hi = Upper == Left ? T - 1 : pos;
        F acc = y[j][i];
        for (int s = lo; s <= hi; ++s) {
          const F x = a[(d + s) * H + i], z = b[(d + s) * W + j];
          acc = (start && s == lo && P::trmm_first_product) ? x * z : simd::sfma(x, z, acc);
        }
        y[j][i] = acc;
      }
  };

  R acc[NV][W];
  F y[W][H];
  if constexpr (first) {
    for (int j = 0; j < W; ++j)
      for (int i = 0; i < H; ++i) y[j][i] = F(0);
    triangle(y, true);
#pragma GCC unroll 32
    for (int j = 0; j < W; ++j)
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) acc[v][j] = O::load(&y[j][v * L]);
    dukr::accumulate<P, H, W>(k - d - T, a + (d + T) * H, b + (d + T) * W, acc, true);
  } else {
    dukr::accumulate<P, H, W>(d, a, b, acc);
#pragma GCC unroll 32
    for (int j = 0; j < W; ++j)
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) O::store(&y[j][v * L], acc[v][j]);
    triangle(y, false);
#pragma GCC unroll 32
    for (int j = 0; j < W; ++j)
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) acc[v][j] = O::load(&y[j][v * L]);
  }
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j)
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) O::store(c + j * ldc + v * L, acc[v][j]);
}

template <class P, bool Left, bool Upper>
QVN_SIMD_INLINE void multiply(const int64_t* pm, const int64_t* pn, const int64_t* pk,
                              const dukr::elem_of<P>* a, const dukr::elem_of<P>* b,
                              dukr::elem_of<P>* c, int64_t ldc, int64_t offset) {
  const int64_t m = *pm, n = *pn, k = *pk;
  if (m <= 0 || n <= 0) return;
  dtk::slivers_forward(m, P::mr, [&](int64_t r0, int64_t h) {
    dtk::slivers_forward(n, P::nr, [&](int64_t c0, int64_t w) {
      dtk::by_size<P::mr>(h, [&](auto hc) {
        dtk::by_size<P::nr>(w, [&](auto wc) {
          tile<P, decltype(hc)::value, decltype(wc)::value, Left, Upper>(
              k, offset + (Left ? r0 : c0), a + r0 * k, b + c0 * k, c + r0 + c0 * ldc, ldc);
        });
      });
    });
  });
}

}  // namespace dtm
QVN_TARGET_NS_END

// The four members of one target, under their own names.
#define QVN_TRMM_UKR_MEMBER(name, policy, left, upper)                                      \
  void name(const int64_t* m, const int64_t* n, const int64_t* k,                            \
            const dukr::elem_of<policy>*, const dukr::elem_of<policy>* a,                    \
            const dukr::elem_of<policy>* b, dukr::elem_of<policy>* c, int64_t ldc,           \
            int64_t offset) {                                                                \
    dtm::multiply<policy, left, upper>(m, n, k, a, b, c, ldc, offset);                       \
  }
#define QVN_DTRMM_UKR_MEMBER(name, policy, left, upper) \
  QVN_TRMM_UKR_MEMBER(name, policy, left, upper)
