// Reference program of the packed STRMM kernels of the avx2 and avx512
// kernel sets, element by element. C := X*Y over the m x n block; C is not
// read.
//
// Row i (side L) or column j (side R) of the block has its diagonal at step
// offset + i (offset + j). Element terms, in increasing step:
//   left upper  offset+i .. k-1      right upper  0 .. offset+j
//   left lower  0 .. offset+i        right lower  offset+j .. k-1
// avx512: one chain from +0.0, one fused multiply-add per term.
// avx2: the tile of the element (its row sliver of h rows by its column
// sliver of w columns) has a triangle stretch (the t = h (L) or w (R) steps
// of the tile's diagonal block, from d = offset + the sliver's first row or
// column) and a rectangular stretch (the other steps). The rectangular
// stretch keeps the partial sums of avx2_two_sets(), counted from its own
// first step. The side-L triangle stretch is a chain from +0.0; the
// side-R lower one starts with the plain product of the element's diagonal
// term and fuses the rest; the side-R upper one continues the rectangular
// sum. The stretch in the triangle's direction comes first: left upper and
// right lower start with the triangle (whose sum then seeds the first
// partial sum of the rectangle), left lower and right upper with the
// rectangle (whose combined sum the triangle continues).
#pragma once

#include <cstdint>

#include "blas3/s/wide/ref_avx_common.h"

namespace qvn_test {
namespace sref {

inline void strmm_ukr_ref(const ukr_form& f, bool avx2, bool left, bool upper, int64_t m,
                          int64_t n, int64_t k, const float* a, const float* b, float* c,
                          int64_t ldc, int64_t offset) {
  if (m <= 0 || n <= 0) return;
  const bool tri_first = left == upper;
  for (const sliver& rs : slivers(m, f.mr))
    for (const sliver& cs : slivers(n, f.nr)) {
      const int64_t h = rs.size, w = cs.size, t = left ? h : w;
      const int64_t d = offset + (left ? rs.start : cs.start);
      const float* as = a + rs.start * k;  // X(row r, step s) at as[s*h + r]
      const float* bs = b + cs.start * k;  // Y(step s, column q) at bs[s*w + q]
      const bool two = avx2 && f.two_sets(h, w);
      for (int64_t q = 0; q < w; ++q)
        for (int64_t r = 0; r < h; ++r) {
          const int64_t pos = left ? r : q, diag = d + pos;
          const float* x = as + r;  // step s at x[s*h]
          const float* y = bs + q;  // step s at y[s*w]
          float acc = 0.0f;
          if (!avx2) {
            const int64_t lo = tri_first ? diag : 0, hi = tri_first ? k : diag + 1;
            acc = run_sum(x + lo * h, h, y + lo * w, w, hi - lo, false, 0.0f);
          } else if (tri_first) {
            // Triangle stretch: the element's diagonal step to d + t - 1.
            for (int64_t s = diag; s < d + t; ++s)
              acc = (!left && s == diag) ? x[s * h] * y[s * w] : fma(x[s * h], y[s * w], acc);
            acc = run_sum(x + (d + t) * h, h, y + (d + t) * w, w, k - d - t, two, acc);
          } else {
            acc = run_sum(x, h, y, w, d, two, 0.0f);
            for (int64_t s = d; s <= diag; ++s) acc = fma(x[s * h], y[s * w], acc);
          }
          c[rs.start + r + (cs.start + q) * ldc] = acc;
        }
    }
}

}  // namespace sref
}  // namespace qvn_test
