// Reference program of the packed DTRSM kernels of the avx2, avx512 and
// avx512_tkr kernel sets, element by element in plain C++, over the
// precision's real type.
//
// Tiles are the pairs of a row sliver (h rows) and a column sliver (w
// columns), taken in the order of the substitution: side L row slivers
// bottom-up (upper) or top-down (lower), each over all column slivers; side
// R every row sliver over the column slivers left to right (upper) or right
// to left (lower). With c the steps solved before the tile and t = h (L) or
// w (R), the tile's diagonal block starts at step d = k - c - t (left upper,
// right lower) or d = c, and its update runs over the c steps solved before
// it. Element by element: the update sum from +0.0 by fused multiply-adds in
// increasing step (partial sums of the micro-kernel's tile shape), plus C,
// then the substitution x(q) = r(q) * D(q), r(u) = fma(F(q, u), x(q), r(u)).
#pragma once

#include <cstdint>
#include <vector>

#include "blas3/framework/kset/dgemm_ukr_ref.h"

namespace qvn {
namespace ref {

struct ukr_span {
  int64_t start, size;
};
inline std::vector<ukr_span> ukr_slivers(int64_t count, int64_t full) {
  std::vector<ukr_span> v;
  int64_t s = 0;
  for (; count - s >= full; s += full) v.push_back({s, full});
  int64_t g = 1;
  while (g * 2 < full) g *= 2;
  for (; g >= 1; g /= 2)
    if ((count - s) & g) v.push_back({s, g}), s += g;
  return v;
}

template <class F>
inline void dtrsm_ukr_ref(const dgemm_ukr_form& f, bool left, bool upper, int64_t m, int64_t n,
                          int64_t k, F* a, F* b, F* c, int64_t ldc, int64_t offset) {
  if (m <= 0 || n <= 0) return;
  const std::vector<ukr_span> rows = ukr_slivers(m, f.mr), cols = ukr_slivers(n, f.nr);
  auto solve_tile = [&](const ukr_span& rs, const ukr_span& cs, int64_t solved) {
    const int64_t h = rs.size, w = cs.size, t = left ? h : w;
    const bool back = left == upper;  // the tile's block lies below / right of the solved steps
    const int64_t d = back ? k - solved - t : solved, u0 = back ? d + t : 0;
    F* as = a + rs.start * k;  // A(row r, step s) at as[s*h + r]
    F* bs = b + cs.start * k;  // B(step s, col j) at bs[s*w + j]
    const int parts = f.sums(static_cast<int>(h), static_cast<int>(w));
    std::vector<F> y(h * w);  // y[i + j*h]
    for (int64_t j = 0; j < w; ++j)
      for (int64_t i = 0; i < h; ++i) {
        F s4[4] = {0.0, 0.0, 0.0, 0.0};
        const int64_t grouped = parts == 1 ? solved : solved / 4 * 4;
        for (int64_t e = 0; e < grouped; ++e)
          s4[e % parts] = fused(as[(u0 + e) * h + i], bs[(u0 + e) * w + j], s4[e % parts]);
        F acc = s4[0];
        if (parts == 2) acc = s4[0] + s4[1];
        if (parts == 4) acc = (s4[0] + s4[1]) + (s4[2] + s4[3]);
        for (int64_t e = grouped; e < solved; ++e)
          acc = fused(as[(u0 + e) * h + i], bs[(u0 + e) * w + j], acc);
        y[i + j * h] = c[rs.start + i + (cs.start + j) * ldc] + acc;
      }
    // Positions q of the triangle, in the order of the substitution.
    for (int64_t s = 0; s < t; ++s) {
      const int64_t q = (left ? upper : !upper) ? t - 1 - s : s;
      for (int64_t o = 0; o < (left ? w : h); ++o) {  // the other dimension
        F& yq = left ? y[q + o * h] : y[o + q * h];
        const F diag = left ? as[(d + q) * h + q] : bs[(d + q) * w + q];
        const F x = yq * diag;
        yq = x;
        for (int64_t u = 0; u < t; ++u) {
          const bool unsolved = (left ? upper : !upper) ? u < q : u > q;
          if (!unsolved) continue;
          F& yu = left ? y[u + o * h] : y[o + u * h];
          const F coef = left ? as[(d + q) * h + u] : bs[(d + q) * w + u];
          yu = fused(coef, x, yu);
        }
      }
    }
    for (int64_t j = 0; j < w; ++j)
      for (int64_t i = 0; i < h; ++i) {
        c[rs.start + i + (cs.start + j) * ldc] = y[i + j * h];
        if (left)
          bs[(d + i) * w + j] = y[i + j * h];
        else
          as[(d + j) * h + i] = y[i + j * h];
      }
  };
  if (left) {
    int64_t solved = offset;
    for (size_t r = 0; r < rows.size(); ++r) {
      const ukr_span& rs = upper ? rows[rows.size() - 1 - r] : rows[r];
      for (const ukr_span& cs : cols) solve_tile(rs, cs, solved);
      solved += rs.size;
    }
  } else {
    for (const ukr_span& rs : rows) {
      int64_t solved = offset;
      for (size_t q = 0; q < cols.size(); ++q) {
        const ukr_span& cs = upper ? cols[q] : cols[cols.size() - 1 - q];
        solve_tile(rs, cs, solved);
        solved += cs.size;
      }
    }
  }
}

}  // namespace ref
}  // namespace qvn
