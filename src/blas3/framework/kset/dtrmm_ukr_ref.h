// Reference program of the packed DTRMM kernels of the avx2, avx512 and
// avx512_tkr kernel sets, element by element in plain C++, over the
// precision's real type.
//
// C := X*Y over the m x n block, C not read. Row i (side L) or column j (side
// R) of the block has its diagonal at step offset + i (offset + j). The
// tile of an element is its row sliver (h rows) by its column sliver (w
// columns); its triangle covers the t = h (L) or w (R) steps from
// d = offset + the sliver's first row (L) or column (R). An element's terms:
//   left upper / right lower (triangle first): its diagonal step to d+t-1,
//     then d+t .. k-1 (the rectangular part);
//   left lower / right upper (triangle last): 0 .. d-1, then d to its
//     diagonal step.
// The triangle's terms enter one chain (the first one as a plain product
// where the form says so, else fused onto +0.0); the rectangular part keeps
// the partial sums of the tile shape over its first 4*floor(count/4) steps
// (the first partial sum starting from the triangle's chain when the
// triangle comes first), joined when that loop ran, then the rest in order.
#pragma once

#include <cstdint>
#include <utility>

#include "blas3/framework/kset/dtrsm_ukr_ref.h"

namespace qvn {
namespace ref {

template <class F>
inline void dtrmm_ukr_ref(const dgemm_ukr_form& f, bool left, bool upper, int64_t m, int64_t n,
                          int64_t k, const F* a, const F* b, F* c, int64_t ldc,
                          int64_t offset) {
  if (m <= 0 || n <= 0) return;
  const bool tri_first = left == upper;
  for (const ukr_span& rs : ukr_slivers(m, f.mr))
    for (const ukr_span& cs : ukr_slivers(n, f.nr)) {
      const int64_t h = rs.size, w = cs.size, t = left ? h : w;
      const int64_t d = offset + (left ? rs.start : cs.start);
      const F* as = a + rs.start * k;  // X(row r, step s) at as[s*h + r]
      const F* bs = b + cs.start * k;  // Y(step s, col j) at bs[s*w + j]
      const int parts = f.sums(static_cast<int>(h), static_cast<int>(w));
      for (int64_t j = 0; j < w; ++j)
        for (int64_t i = 0; i < h; ++i) {
          const int64_t pos = left ? i : j;
          const int64_t tlo = tri_first ? d + pos : d, thi = tri_first ? d + t - 1 : d + pos;
          const int64_t rlo = tri_first ? d + t : 0, rcount = tri_first ? k - d - t : d;
          auto term = [&](int64_t s) {
            return std::pair<F, F>(as[s * h + i], bs[s * w + j]);
          };
          F tri = 0.0;
          for (int64_t s = tlo; s <= thi; ++s) {
            const auto [x, y] = term(s);
            tri = (tri_first && s == tlo && f.trmm_first_product) ? x * y : fused(x, y, tri);
          }
          F p4[4] = {tri_first ? tri : 0.0, 0.0, 0.0, 0.0};
          const int64_t grouped = parts == 1 ? rcount : rcount / 4 * 4;
          for (int64_t e = 0; e < grouped; ++e) {
            const auto [x, y] = term(rlo + e);
            p4[e % parts] = fused(x, y, p4[e % parts]);
          }
          F acc = p4[0];
          if (grouped > 0 && parts == 2) acc = p4[0] + p4[1];
          if (grouped > 0 && parts == 4) acc = (p4[0] + p4[1]) + (p4[2] + p4[3]);
          for (int64_t e = grouped; e < rcount; ++e) {
            const auto [x, y] = term(rlo + e);
            acc = fused(x, y, acc);
          }
          if (!tri_first)
            for (int64_t s = tlo; s <= thi; ++s) {
              const auto [x, y] = term(s);
              acc = fused(x, y, acc);
            }
          c[rs.start + i + (cs.start + j) * ldc] = acc;
        }
    }
}

}  // namespace ref
}  // namespace qvn
