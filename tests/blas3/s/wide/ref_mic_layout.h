// Packed single-precision panels of the avx512_tkr kernel sets, as scalar
// code for the reference programs and the tests that feed the members.
//
// Lines (rows of a left operand, columns of a right operand) are cut into
// whole register blocks (16 rows, 28 columns), then one piece for each set
// bit of the remainder, widest first. A piece that starts at line L of a
// panel run of depth K begins at float L*K.
//
//   row panels (left operand, both sets): piece of h rows, (row r, depth p)
//     at float p*h + r of the piece;
//   set-2 columns: piece of w columns, (depth p, column j) at p*w + j;
//   set-1 columns: the depths are grouped - 4 at a time while at least 4
//     are left of a run, then one pair, then one single - and a group of g
//     depths that starts at depth s holds column j's g values side by side
//     at w*s + g*j; the four values of one column in a 4-group are the
//     memory operand of the four-step multiply-add. The packers group the
//     whole depth from 0; the triangular kernels also read and write runs
//     anchored elsewhere (the update range, a diagonal block), so a run is
//     given by its first depth and its length.
#pragma once

#include <cstdint>
#include <vector>

namespace qvn_test {
namespace sref {

constexpr int64_t mic_mr = 16;  // rows of the register block
constexpr int64_t mic_nr = 28;  // columns of the register block

struct piece {
  int64_t start, size;
};

// The pieces of `count` lines: whole blocks of `full`, then the set bits of
// the remainder, widest first.
inline std::vector<piece> cut(int64_t count, int64_t full) {
  std::vector<piece> v;
  int64_t s = 0;
  for (; count - s >= full; s += full) v.push_back({s, full});
  int64_t g = 1;
  while (g * 2 < full) g *= 2;
  for (; g >= 1; g /= 2)
    if ((count - s) & g) v.push_back({s, g}), s += g;
  return v;
}

inline piece piece_of(int64_t line, int64_t count, int64_t full) {
  for (const piece& p : cut(count, full))
    if (line < p.start + p.size) return p;
  return {count, 0};
}

// Float offset inside a set-1 panel of width w of (depth p, column j), p in
// the grouped run [anchor, anchor + len).
inline int64_t grouped_pos(int64_t anchor, int64_t len, int64_t w, int64_t p, int64_t j) {
  const int64_t q = p - anchor, quads = len / 4 * 4, pair_end = quads + (len & 2);
  int64_t gs, g;
  if (q < quads)
    gs = q / 4 * 4, g = 4;
  else if (q < pair_end)
    gs = quads, g = 2;
  else
    gs = pair_end, g = 1;
  return w * (anchor + gs) + g * j + (q - gs);
}

// Layout of the right operand.
enum class bform { set1, set2 };

// (row i, depth p) of packed row panels of m rows and depth k.
inline int64_t a_pos(int64_t m, int64_t k, int64_t i, int64_t p) {
  const piece r = piece_of(i, m, mic_mr);
  return r.start * k + p * r.size + (i - r.start);
}

// (depth p, column j) of packed column panels of n columns and depth k, the
// set-1 depths grouped from 0 as the packers write them.
inline int64_t b_pos(bform f, int64_t n, int64_t k, int64_t p, int64_t j) {
  const piece c = piece_of(j, n, mic_nr);
  const int64_t jj = j - c.start;
  return c.start * k + (f == bform::set2 ? p * c.size + jj : grouped_pos(0, k, c.size, p, jj));
}

// The packers: m x k (A) or k x n (B) elements of op(src) times alpha, one
// rounding each. trans: op(src)(x, y) = src[y + x*ld], else src[x + y*ld].
inline void pack_a(int64_t k, int64_t m, const float* src, int64_t ld, bool trans, float alpha,
                   float* dst) {
  for (int64_t i = 0; i < m; ++i)
    for (int64_t p = 0; p < k; ++p)
      dst[a_pos(m, k, i, p)] = alpha * (trans ? src[p + i * ld] : src[i + p * ld]);
}

// Kernel set 2: sl3_pack_b_n_avx512_tkr (trans false) and
// sl3_pack_b_t_avx512_tkr (trans true). Kernel set 1 (form set1): the
// layout of the four-step packers.
inline void pack_b(bform f, int64_t k, int64_t n, const float* src, int64_t ld, bool trans,
                   float alpha, float* dst) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t p = 0; p < k; ++p)
      dst[b_pos(f, n, k, p, j)] = alpha * (trans ? src[j + p * ld] : src[p + j * ld]);
}

// Unit-diagonal fix-up of a left-side piece in row panels (both sets):
// rows R, depth K, diagonal offset b (row r meets the diagonal at depth
// b + r). 1.0 over every diagonal entry inside the piece, nothing else.
inline void diag_left_unit(float* a, int64_t rows, int64_t k, int64_t b) {
  if (b <= -rows) return;
  if (b <= -mic_mr) {
    const int64_t q = mic_mr * (-b / mic_mr);
    a += q * k, rows -= q, b += q;
  }
  if (b >= k || rows <= 0) return;
  for (const piece& t : cut(rows, mic_mr)) {
    if (b >= 0)
      for (int64_t i = 0; i < t.size && i < k - b; ++i) a[(b + i) * t.size + i] = 1.0f;
    a += k * t.size, b += t.size;
    if (b >= k) return;
  }
}

// Unit-diagonal fix-up of a right-side set-2 piece in column panels: C
// columns, depth K, column offset o (column c meets the diagonal at depth
// o + c).
inline void diag_right_unit_set2(float* b, int64_t cols, int64_t k, int64_t o) {
  if (o <= -cols) return;
  if (o <= -mic_nr) {
    const int64_t q = mic_nr * (-o / mic_nr);
    b += q * k, cols -= q, o += q;
  }
  if (o >= k || cols <= 0) return;
  for (const piece& t : cut(cols, mic_nr)) {
    if (o >= 0)
      for (int64_t j = 0; j < t.size && j < k - o; ++j) b[(o + j) * t.size + j] = 1.0f;
    b += k * t.size, o += t.size;
    if (o >= k) return;
  }
}

}  // namespace sref
}  // namespace qvn_test
