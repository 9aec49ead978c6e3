// Reference program of the packed STRSM kernels of the avx2 and avx512
// kernel sets (left and right, op(A) upper and lower), element by element.
//
// The triangle arrives packed negated with the multiplier (reciprocal, or
// 1.0) in place of each diagonal entry, so a solve only adds and
// multiplies. Tiles are a row sliver (h rows) by a column sliver (w
// columns), taken in solving order: side L the row slivers bottom-up
// (upper) or top-down (lower), each over every column sliver; side R every
// row sliver over the column slivers left to right (upper) or right to left
// (lower). With `solved` the steps solved before the tile and t = h (L) or
// w (R), the tile's diagonal block starts at step d = k - solved - t (left
// upper, right lower) or d = solved, and each element runs:
//   1. the sum over the solved steps, from +0.0, one fused multiply-add per
//      step in increasing step (two partial sums in the avx2 tiles of
//      avx2_two_sets());
//   2. plus its right-hand side C, one rounding;
//   3. the eliminations of the rows (L) or columns (R) of its own block
//      solved before it, in solving order: y := fma(coef, x, y);
//   4. times its multiplier, one rounding.
// The solution goes to C and to the packed right-hand side (L) or the
// packed X (R) at its own step.
#pragma once

#include <cstdint>
#include <vector>

#include "blas3/s/wide/ref_avx_common.h"

namespace qvn_test {
namespace sref {

inline void strsm_ukr_ref(const ukr_form& f, bool left, bool upper, int64_t m, int64_t n,
                          int64_t k, float* a, float* b, float* c, int64_t ldc, int64_t offset) {
  if (m <= 0 || n <= 0) return;
  const std::vector<sliver> rows = slivers(m, f.mr), cols = slivers(n, f.nr);
  const bool back = left == upper;  // the tile's block lies after its solved steps
  auto tile = [&](const sliver& rs, const sliver& cs, int64_t solved) {
    const int64_t h = rs.size, w = cs.size, t = left ? h : w;
    const int64_t d = back ? k - solved - t : solved, u0 = back ? d + t : 0;
    float* as = a + rs.start * k;  // A(row r, step s) at as[s*h + r]
    float* bs = b + cs.start * k;  // B(step s, column q) at bs[s*w + q]
    const bool two = f.two_sets(h, w);
    std::vector<float> y(static_cast<size_t>(h * w));  // y[r + q*h]
    for (int64_t q = 0; q < w; ++q)
      for (int64_t r = 0; r < h; ++r)
        y[r + q * h] = c[rs.start + r + (cs.start + q) * ldc] +
                       run_sum(as + u0 * h + r, h, bs + u0 * w + q, w, solved, two, 0.0f);
    // Side L solves rows bottom-up (upper) or top-down; side R columns left
    // to right (upper) or right to left.
    const bool descending = left ? upper : !upper;
    for (int64_t s = 0; s < t; ++s) {
      const int64_t p = descending ? t - 1 - s : s;
      for (int64_t o = 0; o < (left ? w : h); ++o) {
        float& yp = left ? y[p + o * h] : y[o + p * h];
        const float x = yp * (left ? as[(d + p) * h + p] : bs[(d + p) * w + p]);
        yp = x;
        for (int64_t u = 0; u < t; ++u) {
          if (descending ? u >= p : u <= p) continue;  // solved already, or p itself
          float& yu = left ? y[u + o * h] : y[o + u * h];
          yu = fma(left ? as[(d + p) * h + u] : bs[(d + p) * w + u], x, yu);
        }
      }
    }
    for (int64_t q = 0; q < w; ++q)
      for (int64_t r = 0; r < h; ++r) {
        c[rs.start + r + (cs.start + q) * ldc] = y[r + q * h];
        if (left)
          bs[(d + r) * w + q] = y[r + q * h];
        else
          as[(d + q) * h + r] = y[r + q * h];
      }
  };
  if (left) {
    int64_t solved = offset;
    for (size_t i = 0; i < rows.size(); ++i) {
      const sliver& rs = upper ? rows[rows.size() - 1 - i] : rows[i];
      for (const sliver& cs : cols) tile(rs, cs, solved);
      solved += rs.size;
    }
  } else {
    for (const sliver& rs : rows) {
      int64_t solved = offset;
      for (size_t i = 0; i < cols.size(); ++i) {
        const sliver& cs = upper ? cols[i] : cols[cols.size() - 1 - i];
        tile(rs, cs, solved);
        solved += cs.size;
      }
    }
  }
}

}  // namespace sref
}  // namespace qvn_test
