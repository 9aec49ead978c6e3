// Reference programs of the packed STRSM kernels of the avx512_tkr target.
//
// The triangle comes packed with its off-diagonal entries negated and the
// factor to multiply by (1/a(j, j), or 1.0 for a unit diagonal) on the
// diagonal. For every right-hand side an element is, in this order:
//   s = +0.0, then s = fma(packed, solved, s) over the solved depths in
//       increasing depth (the update; the four-step instruction of set 1 is
//       four such steps in depth order);
//   y = C + s, one rounding;
//   the substitution inside its tile: the row (left) or column (right)
//       solved next is multiplied by its factor, x = y * f, and every row or
//       column that depends on it takes x by one fused multiply-add,
//       y' = fma(x, packed, y'); backward (upper left, lower right) from
//       the last row or column of the tile, forward otherwise.
// The tiles are the row pieces (16, then 8, 4, 2, 1 rows) by the column
// pieces (28, then 16, 8, 4, 2, 1 columns); which terms go to the update
// and which to the substitution depends on that cut. Each solved value is
// stored twice, into C and into the packed panel that later tiles, later
// calls and the GEMM step read (bit-identical copies).
//
// Left side (strsm_kernel_left_{upper,lower}_4fmaps_avx512_tkr, set 1;
// strsm_kernel_left_{upper,lower}_avx512_tkr, set 2): packed A holds the
// call's rows of the triangle in row panels of depth K, packed B the
// solution rows. offset = rows of the triangle block already solved (below
// the call's rows for upper, above them for lower). Set 1 reads the update
// range grouped from its first depth and writes each row piece's depths
// grouped from the piece's first depth; set 2 uses plain rows.
//
// Right side (strsm_kernel_right_{upper,lower}_4fmaps_avx512_tkr, set 1;
// strsm_kernel_right_{upper,lower}_avx512_tkr, set 2): packed A holds the
// solved X in row panels of depth K (read over the solved depths, written
// at the call's depths), packed B the triangle's columns in the call's
// column pieces. offset = columns solved before the call (left of it for
// upper, at the right end of the block for lower). Set-1 triangles are read
// in runs grouped from depth 0 (upper: the depths above the tile) or from
// the tile's first depth and again after its diagonal block (lower), the
// diagonal block itself grouped from its first depth.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "blas3/s/wide/ref_mic_layout.h"

namespace qvn_test {
namespace sref {

// The member's arguments by value: m, n, K, packed A, packed B, C, ldc, offset.
inline void strsm_left(bform f, bool upper, int64_t m, int64_t n, int64_t kk, const float* a,
                       float* b, float* c, int64_t ldc, int64_t offset) {
  if (m <= 0 || n <= 0) return;
  std::vector<piece> rows = cut(m, mic_mr);
  int64_t u = offset;
  for (size_t r = 0; r < rows.size(); ++r) {
    const piece rs = upper ? rows[rows.size() - 1 - r] : rows[r];
    const int64_t h = rs.size, k0 = upper ? kk - u - h : u, lo = upper ? kk - u : 0;
    const float* ap = a + rs.start * kk;  // p(depth, row) at ap[depth*h + row]
    for (const piece& cs : cut(n, mic_nr)) {
      const int64_t w = cs.size;
      float* bp = b + cs.start * kk;
      auto upd = [&](int64_t p, int64_t j) -> float {  // solved value, update range
        return bp[f == bform::set2 ? p * w + j : grouped_pos(lo, u, w, p, j)];
      };
      auto own = [&](int64_t p, int64_t j) -> float& {  // the piece's depths
        return bp[f == bform::set2 ? p * w + j : grouped_pos(k0, h, w, p, j)];
      };
      for (int64_t j = 0; j < w; ++j) {
        std::vector<float> y(static_cast<size_t>(h));
        for (int64_t i = 0; i < h; ++i) {
          float s = 0.0f;
          for (int64_t p = lo; p < lo + u; ++p) s = std::fma(ap[p * h + i], upd(p, j), s);
          y[i] = c[rs.start + i + (cs.start + j) * ldc] + s;
        }
        for (int64_t t = 0; t < h; ++t) {
          const int64_t l = upper ? h - 1 - t : t;
          y[l] = y[l] * ap[(k0 + l) * h + l];
          for (int64_t i = upper ? l - 1 : l + 1; upper ? i >= 0 : i < h; i += upper ? -1 : 1)
            y[i] = std::fma(y[l], ap[(k0 + l) * h + i], y[i]);
        }
        for (int64_t i = 0; i < h; ++i) {
          c[rs.start + i + (cs.start + j) * ldc] = y[i];
          own(k0 + i, j) = y[i];
        }
      }
    }
    u += h;
  }
}

inline void strsm_right(bform f, bool upper, int64_t m, int64_t n, int64_t kk, float* a,
                        const float* b, float* c, int64_t ldc, int64_t offset) {
  if (m <= 0 || n <= 0) return;
  const std::vector<piece> cols = cut(n, mic_nr);
  for (const piece& rs : cut(m, mic_mr)) {
    const int64_t h = rs.size;
    float* xp = a + rs.start * kk;  // X(row, depth) at xp[depth*h + row]
    int64_t s = offset;             // depths solved before the tile
    for (size_t q = 0; q < cols.size(); ++q) {
      const piece cs = upper ? cols[q] : cols[cols.size() - 1 - q];
      const int64_t w = cs.size, d = upper ? s : kk - s - w;  // the tile's first depth
      const int64_t lo = upper ? 0 : d + w;                   // the update range
      const float* tp = b + cs.start * kk;
      auto tri = [&](int64_t p, int64_t j) -> float {
        if (f == bform::set2) return tp[p * w + j];
        if (p >= d && p < d + w) return tp[grouped_pos(d, w, w, p, j)];
        return tp[grouped_pos(lo, s, w, p, j)];
      };
      for (int64_t i = 0; i < h; ++i) {
        std::vector<float> y(static_cast<size_t>(w));
        for (int64_t j = 0; j < w; ++j) {
          float acc = 0.0f;
          for (int64_t p = lo; p < lo + s; ++p) acc = std::fma(xp[p * h + i], tri(p, j), acc);
          y[j] = c[rs.start + i + (cs.start + j) * ldc] + acc;
        }
        for (int64_t t = 0; t < w; ++t) {
          const int64_t j = upper ? t : w - 1 - t;
          y[j] = y[j] * tri(d + j, j);
          for (int64_t l = upper ? j + 1 : j - 1; upper ? l < w : l >= 0; l += upper ? 1 : -1)
            y[l] = std::fma(y[j], tri(d + j, l), y[l]);
        }
        for (int64_t j = 0; j < w; ++j) {
          c[rs.start + i + (cs.start + j) * ldc] = y[j];
          xp[(d + j) * h + i] = y[j];
        }
      }
      s += w;
    }
  }
}

}  // namespace sref
}  // namespace qvn_test
