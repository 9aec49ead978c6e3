// Reference programs of the packed STRMM kernels of the avx512_tkr target.
//
// C is overwritten (never read) with the product of the packed left factor
// (row panels, depth K) and the packed right factor over the depths that
// the triangle leaves non-zero, diagonal included:
//   left upper  row i:    depths offset + i .. K - 1
//   left lower  row i:    depths 0 .. offset + i
//   right upper column j: depths 0 .. offset + j
//   right lower column j: depths offset + j .. K - 1
// one chain from +0.0, one fused multiply-add per depth in increasing
// depth (the four-step instruction is four such steps); the diagonal is
// used as stored (1.0 after the unit-diagonal fix-up). Rows and columns of
// the other side of the triangle never enter.
//
// Left side: P = packed triangle rows, B' = packed general operand, in the
// set's right-operand layout (set 1 grouped from depth 0 as the packer
// writes it: strmm_kernel_left_{upper,lower}_4fmaps_avx512_tkr; set 2 plain:
// strmm_kernel_left_{upper,lower}_avx512_tkr).
//
// The set-1 left kernels load the diagonal block's columns with zeroing
// masks and multiply all lanes: a row of a row piece that is not yet (upper)
// or no longer (lower) in the triangle at step t of the piece's diagonal
// block takes fma(0, B'(e + t, j), acc) - upper before its first term, lower
// after its last. With finite B' this leaves every value as it was (the
// chain starts at +0.0 and round-to-nearest never makes -0.0 of it), but an
// infinity or NaN in B' at such a depth makes those rows NaN. The set-2
// left kernels merge-mask instead, so those rows take nothing
// (zero_lanes = false).
//
// Right side: A = packed general rows, B = packed triangle columns in the
// call's column pieces. Set 1 (strmm_kernel_right_{upper,lower}_4fmaps_
// avx512_tkr): upper reads depths 0 .. d - 1 grouped from 0 and the diagonal
// block d .. d + w - 1 grouped from d; lower reads the diagonal block
// grouped from d and depths d + w .. K - 1 grouped from d + w (d = offset +
// the piece's first column). Set 2 (strmm_kernel_right_{upper,lower}_
// avx512_tkr): plain rows.
#pragma once

#include <cmath>
#include <cstdint>

#include "blas3/s/wide/ref_mic_layout.h"

namespace qvn_test {
namespace sref {

// The member's arguments by value: m, n, K, packed A, packed B, C, ldc, offset.
inline void strmm_left(bform f, bool upper, bool zero_lanes, int64_t m, int64_t n, int64_t kk,
                       const float* a, const float* b, float* c, int64_t ldc, int64_t offset) {
  for (const piece& rs : cut(m, mic_mr))
    for (int64_t i = rs.start; i < rs.start + rs.size; ++i)
      for (int64_t j = 0; j < n; ++j) {
        const int64_t e = offset + rs.start, r = i - rs.start, h = rs.size;
        auto bv = [&](int64_t p) { return b[b_pos(f, n, kk, p, j)]; };
        float acc = 0.0f;
        if (upper && zero_lanes)
          for (int64_t t = 0; t < r; ++t) acc = std::fma(0.0f, bv(e + t), acc);
        const int64_t p0 = upper ? offset + i : 0, p1 = upper ? kk : offset + i + 1;
        for (int64_t p = p0; p < p1; ++p) acc = std::fma(a[a_pos(m, kk, i, p)], bv(p), acc);
        if (!upper && zero_lanes)
          for (int64_t t = r + 1; t < h; ++t) acc = std::fma(0.0f, bv(e + t), acc);
        c[i + j * ldc] = acc;
      }
}

inline void strmm_right(bform f, bool upper, int64_t m, int64_t n, int64_t kk, const float* a,
                        const float* b, float* c, int64_t ldc, int64_t offset) {
  for (const piece& cs : cut(n, mic_nr)) {
    const int64_t w = cs.size, d = offset + cs.start;
    const float* tp = b + cs.start * kk;
    auto tri = [&](int64_t p, int64_t t) -> float {
      if (f == bform::set2) return tp[p * w + t];
      if (p >= d && p < d + w) return tp[grouped_pos(d, w, w, p, t)];
      return upper ? tp[grouped_pos(0, d, w, p, t)] : tp[grouped_pos(d + w, kk - d - w, w, p, t)];
    };
    for (int64_t t = 0; t < w; ++t)
      for (int64_t i = 0; i < m; ++i) {
        const int64_t p0 = upper ? 0 : d + t, p1 = upper ? d + t + 1 : kk;
        float acc = 0.0f;
        for (int64_t p = p0; p < p1; ++p) acc = std::fma(a[a_pos(m, kk, i, p)], tri(p, t), acc);
        c[i + (cs.start + t) * ldc] = acc;
      }
  }
}

}  // namespace sref
}  // namespace qvn_test
