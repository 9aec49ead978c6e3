// Reference programs of the single-precision triangular solves that work
// straight on the caller's arrays: the avx2 unblocked solve
// (strsm_diag_solve_avx2), the avx512 unpacked solve (strsm_nopack_avx512),
// and the avx2 recursive-solve leaves (the triangle packers and the
// fixed-size block kernels strsm_step_block_{left,right}_*_avx2).
//
// Both solves divide by the diagonal (never a reciprocal), apply every
// update as one fused multiply-add b := b - x*y (no zero multiplier is
// skipped) and differ in where alpha enters and in the dot products of the
// transposed left cases:
//   avx2  : K >= 16 terms run 16 at a time in two 8-lane sums, the first
//           starting as (alpha*B, 0, ..., 0), reduced (s0+s4 ..), then
//           (q0+q2, q1+q3), then r0+r1; the K mod 16 rest (all terms when
//           K < 16) as a rounded product and a rounded subtraction each.
//   avx512: every term fused into 16 lanes from +0.0 (two sums over blocks
//           of 32 terms, added, then the rest 16 at a time into the first),
//           reduced by halving (l + l+8, l + l+4, l + l+2, 0 + 1), then added
//           to alpha*B (a rounded product).
#pragma once

#include <cstdint>
#include <vector>

#include "blas3/s/wide/ref_avx_common.h"

namespace qvn_test {
namespace sref {

// Letters already decoded. upper/trans describe the stored A and transa.
struct tri_case {
  bool left, upper, trans, unit;
};

// A 16-lane sum reduced by halving: (l + l+8), (l + l+4), (l + l+2), 0 + 1.
inline float halving16(const float* v) {
  float h[8];
  for (int l = 0; l < 8; ++l) h[l] = v[l] + v[l + 8];
  for (int l = 0; l < 4; ++l) h[l] = h[l] + h[l + 4];
  for (int l = 0; l < 2; ++l) h[l] = h[l] + h[l + 2];
  return h[0] + h[1];
}

// The 16-lane dot products of the avx512 unpacked routines over `len`
// terms x(r)*y(r). two_sums: lanes l and 16+l of each block of 32 terms go
// to two sums P and Q, added lane by lane after the blocks; otherwise one
// sum takes lane l, then lane 16+l, of each block. The rest, 16 terms at a
// time, into P. Every step fused, every sum from +0.0.
template <class X, class Y>
float dot16(int64_t len, X x, Y y, bool two_sums) {
  float p[16] = {}, q[16] = {};
  int64_t r = 0;
  for (; r + 32 <= len; r += 32)
    for (int l = 0; l < 16; ++l) {
      p[l] = fma(x(r + l), y(r + l), p[l]);
      float& s = two_sums ? q[l] : p[l];
      s = fma(x(r + 16 + l), y(r + 16 + l), s);
    }
  if (two_sums && r > 0)
    for (int l = 0; l < 16; ++l) p[l] = p[l] + q[l];
  for (; r < len; r += 16)
    for (int l = 0; l < 16 && r + l < len; ++l) p[l] = fma(x(r + l), y(r + l), p[l]);
  return halving16(p);
}

// strsm_diag_solve_avx2 (avx2 = true) and strsm_nopack_avx512.
inline void strsm_solve_ref(bool avx2, const tri_case& tc, int64_t m, int64_t n, float alpha,
                            const float* a, int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  if (alpha == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = 0.0f;
    return;
  }
  auto A = [&](int64_t r, int64_t c) { return a[r + c * lda]; };
  auto B = [&](int64_t r, int64_t c) -> float& { return b[r + c * ldb]; };
  auto scale_col = [&](int64_t j) {
    if (alpha != 1.0f)
      for (int64_t i = 0; i < m; ++i) B(i, j) = alpha * B(i, j);
  };
  if (tc.left && !tc.trans) {
    for (int64_t j = 0; j < n; ++j) {
      scale_col(j);
      for (int64_t s = 0; s < m; ++s) {
        const int64_t k = tc.upper ? m - 1 - s : s;
        if (!tc.unit) B(k, j) = B(k, j) / A(k, k);
        for (int64_t i = tc.upper ? 0 : k + 1; i < (tc.upper ? k : m); ++i)
          B(i, j) = fma(-B(k, j), A(i, k), B(i, j));
      }
    }
  } else if (tc.left) {
    // op(A) = A^T: row i of the solution needs column i of A above (upper)
    // or below (lower) the diagonal.
    for (int64_t j = 0; j < n; ++j)
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = tc.upper ? s : m - 1 - s;
        const int64_t k0 = tc.upper ? 0 : i + 1, cnt = tc.upper ? i : m - 1 - i;
        float t;
        if (avx2) {
          t = alpha * B(i, j);
          int64_t r = 0;
          if (cnt >= 16) {
            float v[16] = {};  // lanes 0-7 the first sum, 8-15 the second
            v[0] = t;
            for (; r + 16 <= cnt; r += 16)
              for (int l = 0; l < 16; ++l)
                v[l] = fma(-B(k0 + r + l, j), A(k0 + r + l, i), v[l]);
            float sum[8], q[4];
            for (int l = 0; l < 8; ++l) sum[l] = v[l] + v[l + 8];
            for (int l = 0; l < 4; ++l) q[l] = sum[l] + sum[l + 4];
            t = (q[0] + q[2]) + (q[1] + q[3]);
          }
          for (; r < cnt; ++r) t = t - A(k0 + r, i) * B(k0 + r, j);
        } else {
          const float ab = alpha * B(i, j);
          t = cnt == 0 ? ab
                       : dot16(
                             cnt, [&](int64_t r) { return -B(k0 + r, j); },
                             [&](int64_t r) { return A(k0 + r, i); }, true) +
                             ab;
        }
        if (!tc.unit) t = t / A(i, i);
        B(i, j) = t;
      }
  } else if (!tc.trans) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = tc.upper ? s : n - 1 - s;
      scale_col(j);
      for (int64_t k = tc.upper ? 0 : j + 1; k < (tc.upper ? j : n); ++k)
        for (int64_t i = 0; i < m; ++i) B(i, j) = fma(-A(k, j), B(i, k), B(i, j));
      if (!tc.unit)
        for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) / A(j, j);
    }
  } else {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t k = tc.upper ? n - 1 - s : s;
      if (!tc.unit)
        for (int64_t i = 0; i < m; ++i) B(i, k) = B(i, k) / A(k, k);
      for (int64_t j = tc.upper ? 0 : k + 1; j < (tc.upper ? k : n); ++j)
        for (int64_t i = 0; i < m; ++i) B(i, j) = fma(-A(j, k), B(i, k), B(i, j));
      scale_col(k);
    }
  }
}

// ---------------------------------------------------------------------------
// The avx2 recursive-solve leaves.
//
// Position s names the s-th line solved: side L rows, from the last up
// (op(A) upper) or the first down; side R columns, from the first on
// (upper) or the last back. Every solved line is (B - the fused chain of
// the earlier positions' contributions, in solving order) times the stored
// reciprocal, divided by the stored entry, or as it is (unit).

enum class leaf_diag { reciprocal, divide, unit };

struct leaf_case {
  bool left, op_upper;  // op_upper: op(A) upper (A upper with N, lower with T)
  leaf_diag diag;
};

inline int64_t leaf_line(const leaf_case& lc, int64_t order, int64_t s) {
  const bool from_end = lc.left == lc.op_upper;
  return from_end ? order - 1 - s : s;
}

// Offset in the packed stream of the coefficient of earlier position p in
// position s (p == s: the diagonal entry). Left: blocks of 8 positions,
// each 8 floats per earlier position then its diagonal block (rows of j
// coefficients, then the diagonal entry unless unit). Right: groups of 4
// likewise with 4 floats per earlier position, then the order mod 4 tail
// positions, each its s coefficients then its diagonal entry.
inline int64_t leaf_stream_at(const leaf_case& lc, int64_t order, int64_t s, int64_t p) {
  const int64_t g = lc.left ? 8 : 4, e = lc.diag == leaf_diag::unit ? 0 : 1;
  const int64_t dsize = g * (g - 1) / 2 + e * g;  // floats of a diagonal block
  const int64_t t = s / g, groups = order / g;
  if (t < groups) {
    const int64_t base = g * g * t * (t - 1) / 2 + dsize * t, j = s - g * t;
    if (p < g * t) return base + p * g + j;
    const int64_t row = e ? j * (j + 1) / 2 : j * (j - 1) / 2;
    return base + g * g * t + row + (p - g * t);
  }
  int64_t base = g * g * groups * (groups - 1) / 2 + dsize * groups;  // right tail
  for (int64_t q = g * groups; q < s; ++q) base += q + e;
  return base + p;
}

// strsm_pack_diag_{inv_,}{left,right}_avx2: op(A)(r, c) the effective
// triangle (already transposed), `order` its order.
template <class OpA>
void strsm_leaf_pack_ref(const leaf_case& lc, int64_t order, OpA op, float* packed) {
  for (int64_t s = 0; s < order; ++s)
    for (int64_t p = 0; p <= s; ++p) {
      if (p == s && lc.diag == leaf_diag::unit) continue;
      const int64_t ls = leaf_line(lc, order, s), lp = leaf_line(lc, order, p);
      // Left: row ls of op(A) at column lp; right: column ls at row lp.
      float v = lc.left ? op(ls, lp) : op(lp, ls);
      if (p == s && lc.diag == leaf_diag::reciprocal) v = 1.0f / v;
      packed[leaf_stream_at(lc, order, s, p)] = v;
    }
}

// strsm_step_block_{left,right}_*_avx2 on `count` columns (left) or rows
// (right) of B.
inline void strsm_leaf_block_ref(const leaf_case& lc, int64_t order, int64_t count,
                                 const float* packed, float* b, int64_t ldb) {
  for (int64_t o = 0; o < count; ++o) {
    auto at = [&](int64_t line) -> float& {
      return lc.left ? b[line + o * ldb] : b[o + line * ldb];
    };
    for (int64_t s = 0; s < order; ++s) {
      float y = at(leaf_line(lc, order, s));
      for (int64_t p = 0; p < s; ++p)
        y = fma(-at(leaf_line(lc, order, p)), packed[leaf_stream_at(lc, order, s, p)], y);
      const float dg = lc.diag == leaf_diag::unit ? 1.0f : packed[leaf_stream_at(lc, order, s, s)];
      if (lc.diag == leaf_diag::reciprocal) y = y * dg;
      if (lc.diag == leaf_diag::divide) y = y / dg;
      at(leaf_line(lc, order, s)) = y;
    }
  }
}

}  // namespace sref
}  // namespace qvn_test
