// The panel layouts of the single-precision kernel-object rows, and one
// packing body per operand side that writes them from any element source.
// The real packers of the mc3 and mc rows and the split-complex op-code
// slots of all four rows are instances: they differ in the row's layout
// (panel width, position order, leftover panels) and in where each value
// comes from (a plain or transposed element, times alpha or bit for bit,
// a part of a complex element).
//
// A side (panels of w rows of op(A)):
//   panel q of the whole panels at q * ld holds rows w*q .. w*q + w - 1;
//   step p holds w floats, position r = row order[r] of the panel;
//   the d = m mod w leftover rows sit in panel floor(m / w): position r of
//   each step holds row lo_order[r] when that is below d, else zero; only
//   positions 0 .. lo_width(d) - 1 are written;
//   steps k .. kp - 1 (kp = k rounded up to 4) are zero wherever the panel
//   writes.
// B side (panels of w columns of op(B)):
//   whole panels hold columns in order; the d = n mod w leftover columns go
//   into one or two narrower panels from floor(n / w) * ld on, each v wide
//   with zero columns after its real ones, each kp steps long.
//
// Every written float depends on one source element (or is zero) and each
// source element is read once, so the order of writes is free; the bodies
// go step by step along K, which keeps A-as-stored and B-transposed reads
// contiguous.
//
// Included by target files only (the bodies land in the target's namespace).
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace sl3_pack {

static inline int64_t pad4(int64_t k) { return (k + 3) & ~int64_t{3}; }

// One leftover panel of the B side: where it starts (floats after the
// first leftover panel's start), its width and its real columns.
struct lo_panel {
  int64_t offset;
  int width, cols;
};

// ---- A layouts ----------------------------------------------------------------------------------
// W, order[W] (whole panels), lo_order[W] (leftover panel) and the leftover
// positions written per step.
// mc3: four rows in the order 0, 2, 1, 3; the leftover panel in natural order.
struct a_mc3 {
  static constexpr int w = 4;
  static constexpr int order[8] = {0, 2, 1, 3, 4, 5, 6, 7};
  static constexpr int lo_order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  static int lo_width(int64_t) { return 4; }
};
// mc row 0: eight rows in natural order everywhere.
struct a_mc {
  static constexpr int w = 8;
  static constexpr int order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  static constexpr int lo_order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  static int lo_width(int64_t) { return 8; }
};
// mc row 1: rows 0, 2, 1, 3, 4, 6, 5, 7, the leftover panel too.
struct a_sse41_mc {
  static constexpr int w = 8;
  static constexpr int order[8] = {0, 2, 1, 3, 4, 6, 5, 7};
  static constexpr int lo_order[8] = {0, 2, 1, 3, 4, 6, 5, 7};
  static int lo_width(int64_t) { return 8; }
};
// The op-code slots' A sets: the row's positions, but fewer of them written
// in the leftover panel (four for up to four leftover rows; above that all
// eight, or on mc row 0 just the rows).
template <class Base, int Narrow>
struct a_split : Base {
  static int lo_width(int64_t d) {
    if (d <= 4) return 4;
    return Narrow ? static_cast<int>(d) : Base::w;
  }
};
struct a_avx {
  static constexpr int w = 8;
  static constexpr int order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  static constexpr int lo_order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  static int lo_width(int64_t) { return 8; }
};

// ---- B layouts --------------------------------------------------------------------------------------
// mc3: 8-wide panels; leftovers a 4-wide panel of the first four, then the
// rest 4·kp floats on, 4 wide for three columns and 2 wide for one or two.
struct b_mc3 {
  static constexpr int w = 8;
  static int leftovers(int64_t d, int64_t kp, int64_t, lo_panel out[2]) {
    int n = 0;
    int64_t at = 0;
    if (d >= 4) out[n++] = {0, 4, 4}, at = 4 * kp, d -= 4;
    if (d > 0) out[n++] = {at, d == 3 ? 4 : 2, static_cast<int>(d)};
    return n;
  }
};
// mc row 0: 4-wide panels; the leftover panel exactly as wide as its columns.
struct b_mc {
  static constexpr int w = 4;
  static int leftovers(int64_t d, int64_t, int64_t, lo_panel out[2]) {
    out[0] = {0, static_cast<int>(d), static_cast<int>(d)};
    return 1;
  }
};
// mc row 1: 4-wide panels; leftovers 4 wide for three columns, 2 wide for
// one or two.
struct b_sse41_mc {
  static constexpr int w = 4;
  static int leftovers(int64_t d, int64_t, int64_t, lo_panel out[2]) {
    out[0] = {0, d == 3 ? 4 : 2, static_cast<int>(d)};
    return 1;
  }
};
// avx: 8-wide panels; leftovers in 4-wide panels, the second half a panel
// stride after the first.
struct b_avx {
  static constexpr int w = 8;
  static int leftovers(int64_t d, int64_t, int64_t ld, lo_panel out[2]) {
    int n = 0;
    int64_t at = 0;
    if (d >= 4) out[n++] = {0, 4, 4}, at = ld / 2, d -= 4;
    if (d > 0) out[n++] = {at, 4, static_cast<int>(d)};
    return n;
  }
};

// ---- bodies --------------------------------------------------------------------------------------------
// get(i, p): the value of row i of the block at step p.
template <class L, class Get>
inline void pack_a(int64_t m, int64_t k, Get get, float* buf, int64_t ld) {
  if (m <= 0 || k <= 0) return;
  constexpr int w = L::w;
  const int64_t q_whole = m / w, d = m - w * q_whole, kp = pad4(k);
  for (int64_t q = 0; q < q_whole; ++q) {
    float* panel = buf + q * ld;
    const int64_t row0 = q * w;
    for (int64_t p = 0; p < k; ++p)
      for (int r = 0; r < w; ++r) panel[w * p + r] = get(row0 + L::order[r], p);
    for (int64_t p = k; p < kp; ++p)
      for (int r = 0; r < w; ++r) panel[w * p + r] = 0.0f;
  }
  if (d > 0) {
    float* panel = buf + q_whole * ld;
    const int64_t row0 = q_whole * w;
    const int width = L::lo_width(d);
    for (int64_t p = 0; p < k; ++p)
      for (int r = 0; r < width; ++r)
        panel[w * p + r] = L::lo_order[r] < d ? get(row0 + L::lo_order[r], p) : 0.0f;
    for (int64_t p = k; p < kp; ++p)
      for (int r = 0; r < width; ++r) panel[w * p + r] = 0.0f;
  }
}

// get(p, j): the value of column j of the block at step p.
template <class L, class Get>
inline void pack_b(int64_t k, int64_t n, Get get, float* buf, int64_t ld) {
  if (k <= 0 || n <= 0) return;
  constexpr int w = L::w;
  const int64_t q_whole = n / w, d = n - w * q_whole, kp = pad4(k);
  for (int64_t q = 0; q < q_whole; ++q) {
    float* panel = buf + q * ld;
    const int64_t col0 = q * w;
    for (int64_t p = 0; p < k; ++p)
      for (int c = 0; c < w; ++c) panel[w * p + c] = get(p, col0 + c);
    for (int64_t p = k; p < kp; ++p)
      for (int c = 0; c < w; ++c) panel[w * p + c] = 0.0f;
  }
  if (d > 0) {
    lo_panel lo[2];
    const int count = L::leftovers(d, kp, ld, lo);
    int64_t col0 = q_whole * w;
    for (int i = 0; i < count; ++i) {
      float* panel = buf + q_whole * ld + lo[i].offset;
      const int v = lo[i].width, cols = lo[i].cols;
      for (int64_t p = 0; p < k; ++p)
        for (int c = 0; c < v; ++c) panel[v * p + c] = c < cols ? get(p, col0 + c) : 0.0f;
      for (int64_t p = k; p < kp; ++p)
        for (int c = 0; c < v; ++c) panel[v * p + c] = 0.0f;
      col0 += cols;
    }
  }
}

// A float with its sign bit flipped, bit for bit (no arithmetic: a
// signalling NaN stays signalling).
static inline float flip_sign(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  u ^= 0x80000000u;
  std::memcpy(&x, &u, 4);
  return x;
}

}  // namespace sl3_pack

QVN_TARGET_NS_END
