// Reference programs of the packed panel layouts of the avx2 (24-row A
// slivers, 4-column B slivers) and avx512 (48-row, 8-column) kernel sets,
// of the packers that write them, and of the STRSM diagonal preparation.
//
// Packed A of an m x k block: the slivers of slivers(m, mr), one after the
// other with no gap; a sliver of h rows from row i0 holds, for each step kk
// in order, h floats: element (i, kk) at k*i0 + h*kk + (i - i0). Packed B
// of a k x n block likewise by columns: element (kk, j) at
// k*j0 + w*kk + (j - j0). Each value is s * x, one rounded product (also
// for s = 1), nothing padded, nothing else written.
#pragma once

#include <cstdint>

#include "blas3/s/wide/ref_avx_common.h"

namespace qvn_test {
namespace sref {

inline int64_t packed_a_index(int64_t mr, int64_t m, int64_t k, int64_t i, int64_t kk) {
  const sliver r = sliver_of(i, m, mr);
  return k * r.start + r.size * kk + (i - r.start);
}
inline int64_t packed_b_index(int64_t nr, int64_t n, int64_t k, int64_t kk, int64_t j) {
  const sliver c = sliver_of(j, n, nr);
  return k * c.start + c.size * kk + (j - c.start);
}

// The source element of op(X): stored untransposed, (r, s) at x[r + s*ld];
// transposed, (r, s) at x[s + r*ld].
inline float op_elem(const float* x, int64_t ld, bool trans, int64_t r, int64_t s) {
  return trans ? x[s + r * ld] : x[r + s * ld];
}

// sl3_pack_a_{n,t}: op(A) is m x k.
inline void pack_a_ref(int64_t mr, int64_t m, int64_t k, const float* src, int64_t ld, bool trans,
                       float scale, float* dst) {
  for (int64_t i = 0; i < m; ++i)
    for (int64_t kk = 0; kk < k; ++kk)
      dst[packed_a_index(mr, m, k, i, kk)] = scale * op_elem(src, ld, trans, i, kk);
}
// sl3_pack_b_{n,t}: op(B) is k x n (sl3_pack_b_t_avx2 and _avx512 read
// op(B)(kk, j) at src[j + kk*ld], i.e. trans = true).
inline void pack_b_ref(int64_t nr, int64_t k, int64_t n, const float* src, int64_t ld, bool trans,
                       float scale, float* dst) {
  for (int64_t kk = 0; kk < k; ++kk)
    for (int64_t j = 0; j < n; ++j)
      dst[packed_b_index(nr, n, k, kk, j)] = scale * op_elem(src, ld, trans, kk, j);
}

// The STRSM diagonal slots of the avx2 and avx512 sets: the stored x of the
// diagonal (the source entry times -1.0) becomes -1.0f / x (one division,
// which leaves 1/op(A)(i, i)), or 1.0 for a unit diagonal; the unit slots
// never read it.
inline float trsm_diag_ref(bool unit, float stored) { return unit ? 1.0f : -1.0f / stored; }

// The STRSM/STRMM triangle packers (strsm_cb_pack_{a_left,b_right}_{upper,
// lower}_*) on a block of op(A) with the diagonal offset d, panel size P
// (24 or 4 on avx2, 48 or 8 on avx512): the plain layout of the block,
// written only where the packer writes. Side L: the block is `lines` rows
// by K columns, row r's diagonal at column d + r; side R: K rows by `lines`
// columns, column c's diagonal at row d + c. get(r, c) is the block's
// op(A) element; s the factor.
//   left upper : rows wholly above the triangle (a panel with a <= -P)
//                whole; a triangle panel (0 <= a < K) from column a on;
//   left lower : rows above skipped; rows whose diagonal lies past the
//                block (from a multiple of P) whole; a triangle panel up to
//                column a + h - 1;
//   right upper: columns left of the triangle skipped; columns past it
//                whole; a triangle panel rows 0 .. a + w - 1;
//   right lower: columns left of the triangle whole; a triangle panel rows
//                a .. K - 1.
// The panels of `lines` are those of slivers(lines, P); a is the panel's
// diagonal offset d + its first line.
template <class Get>
void trsm_pack_tri_ref(bool left, bool upper, int64_t P, int64_t lines, int64_t K, int64_t d,
                       Get get, float s, float* dst) {
  auto put = [&](int64_t line, int64_t step) {  // line: row (L) or column (R)
    const int64_t at = left ? packed_a_index(P, lines, K, line, step)
                            : packed_b_index(P, lines, K, step, line);
    dst[at] = s * (left ? get(line, step) : get(step, line));
  };
  const bool whole_first = left == upper;  // the lines before the triangle are written whole
  for (const sliver& pn : slivers(lines, P)) {
    const int64_t a = d + pn.start, h = pn.size;
    // Lines before the triangle: a whole panel of P lines with a <= -P.
    if (a <= -P) {
      if (whole_first)
        for (int64_t l = pn.start; l < pn.start + h; ++l)
          for (int64_t st = 0; st < K; ++st) put(l, st);
      continue;
    }
    // Lines past the triangle: from the first multiple of P at or after
    // K - d (counted from the block's first line).
    const int64_t q = K - d <= 0 ? 0 : (K - d + P - 1) / P * P;
    if (pn.start >= q) {
      if (!whole_first)
        for (int64_t l = pn.start; l < pn.start + h; ++l)
          for (int64_t st = 0; st < K; ++st) put(l, st);
      continue;
    }
    if (a >= K) continue;
    // (The packers' callers keep the triangle panels inside the block.)
    const int64_t lo = upper == left ? (a < 0 ? 0 : a) : 0;
    const int64_t hi = upper == left ? K : (a + h < K ? a + h : K);
    for (int64_t l = pn.start; l < pn.start + h; ++l)
      for (int64_t st = lo; st < hi; ++st) put(l, st);
  }
}

// The diagonal slots (strsm_cb_diag_{left,right}_{unit,nonunit}_*) on a
// packed triangle of `lines` lines by L steps with offset d: each panel with
// 0 <= a < L has its diagonal entries a + j (j < min(h, L - a)) replaced by
// trsm_diag_ref().
inline void trsm_diag_slot_ref(bool left, bool unit, int64_t P, int64_t lines, int64_t L,
                               int64_t d, float* base) {
  for (const sliver& pn : slivers(lines, P)) {
    const int64_t a = d + pn.start;
    if (a < 0 || a >= L) continue;
    for (int64_t j = 0; j < pn.size && a + j < L; ++j) {
      const int64_t at = left ? packed_a_index(P, lines, L, pn.start + j, a + j)
                              : packed_b_index(P, lines, L, a + j, pn.start + j);
      base[at] = trsm_diag_ref(unit, base[at]);
    }
  }
}

}  // namespace sref
}  // namespace qvn_test
