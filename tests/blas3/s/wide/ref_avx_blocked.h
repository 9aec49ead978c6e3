// Reference programs of the blocked STRMM drivers (avx2 and avx512 kernel
// sets) and of the blocked STRSM drivers (avx2), element by element over
// the K blocks.
//
// What fixes the bits of a blocked result is only the cut of the triangle
// into K blocks: every row block, column block and panel boundary the
// drivers use falls on a multiple of the register block (mb, nb, kb are
// rounded so), so each kernel call cuts its rows and columns exactly as one
// call over the whole K block would, and the tile of an element (hence its
// partial sums) is that of the global cut. So per K block, in the drivers'
// walk order:
//   STRMM: the lines inside the K block are stored by the triangular kernel
//          over the block's steps (their first contribution); the lines the
//          block meets with a full rectangle get the GEMM micro-kernel's sum
//          added (C + sum). Every read of B is of its value before the K block
//          (the drivers read it through packed copies taken first).
//   STRSM: the lines inside the K block are solved by the triangular kernel
//          (right-hand side = B as updated by the earlier K blocks); the lines
//          not yet solved then get the negated block times the solutions
//          added by the GEMM micro-kernel.
// B is first scaled by alpha (alpha != 1; alpha == 0 leaves +0.0 and stops).
// A unit diagonal is 1.0 in the packed triangle; a non-unit one is A's value
// (STRMM) or the single-precision 1/x (STRSM). The STRSM drivers send a
// non-unit triangle with a subnormal diagonal entry to the recursive solver:
// this program does not cover that road.
#pragma once

#include <cstdint>
#include <vector>

#include "blas3/s/wide/ref_avx_gemm_ukr.h"
#include "blas3/s/wide/ref_avx_nopack.h"
#include "blas3/s/wide/ref_avx_pack.h"
#include "blas3/s/wide/ref_avx_trmm_ukr.h"
#include "blas3/s/wide/ref_avx_trsm_ukr.h"

namespace qvn_test {
namespace sref {

inline int64_t round_up(int64_t x, int64_t u) { return (x + u - 1) / u * u; }

// The K-block length of the blocked STRMM drivers, order = the order of A.
// avx2: set-up max(K, 128) for K <= 256, K/2 below 384, 192 from 384 on;
// avx512: max(K, 128) up to 384, K/2 below 768, 384 from 768 on. Side L:
// with fewer than 384 columns of B, n rounded up to m_r, else the set-up's
// value rounded up to m_r; side R: rounded up to n_r.
inline int64_t strmm_blocked_kb(bool avx2, bool left, int64_t order, int64_t n) {
  const int64_t mr = avx2 ? 24 : 48, nr = avx2 ? 4 : 8;
  int64_t kb;
  if (avx2)
    kb = order <= 256 ? (order < 128 ? 128 : order) : order < 384 ? order / 2 : 192;
  else
    kb = order <= 384 ? (order < 128 ? 128 : order) : order < 768 ? order / 2 : 384;
  if (left) return n < 384 ? round_up(n, mr) : round_up(kb, mr);
  return round_up(kb, nr);
}

// The K-block length of the avx2 blocked STRSM drivers (the set-up's rule
// over the order, rounded up to 24 on side L, 4 on side R).
inline int64_t strsm_blocked_kb_avx2(bool left, int64_t order) {
  const int64_t kb = order <= 256 ? (order < 128 ? 128 : order) : order < 384 ? order / 2 : 192;
  return round_up(kb, left ? 24 : 4);
}

// The K blocks [s, e) of an order cut by kb, in walk order: from the start
// (the short block last) or from the end (the short block first).
inline std::vector<sliver> k_blocks(int64_t order, int64_t kb, bool from_end) {
  std::vector<sliver> v;
  if (!from_end) {
    for (int64_t s = 0; s < order; s += kb) v.push_back({s, order - s < kb ? order - s : kb});
    return v;
  }
  int64_t e = order;
  const int64_t first = order % kb ? order % kb : kb;
  for (int64_t len = first; e > 0; e -= len, len = kb) v.push_back({e - len, len});
  return v;
}

// Blocked STRMM (strmm_blocked_{left,right}_{upper,lower}_*): B := alpha
// op(A) B or alpha B op(A) with the K-block length kb.
inline void strmm_blocked_ref(const ukr_form& f, bool avx2, const tri_case& tc, int64_t m,
                              int64_t n, float alpha, const float* a, int64_t lda, float* b,
                              int64_t ldb, int64_t kb) {
  if (m <= 0 || n <= 0) return;
  if (alpha != 1.0f) sl3_scale_ref(m, n, alpha, b, ldb);
  if (alpha == 0.0f) return;
  const bool op_upper = tc.upper != tc.trans, left = tc.left;
  const int64_t order = left ? m : n;
  auto opa = [&](int64_t r, int64_t c) {
    if (r == c && tc.unit) return 1.0f;
    const bool stored = tc.upper ? (tc.trans ? c <= r : r <= c) : (tc.trans ? c >= r : r >= c);
    return stored ? (tc.trans ? a[c + r * lda] : a[r + c * lda]) : 0.0f;
  };
  // Walk: left upper and right lower from the start, the others from the end.
  for (const sliver& kbk : k_blocks(order, kb, left != op_upper)) {
    const int64_t s = kbk.start, u = kbk.size, e = s + u;
    // The rectangle lines: left upper rows [0, s), left lower [e, m); right
    // upper columns [e, n), right lower [0, s).
    const bool rect_before = left == op_upper;
    const int64_t r0 = rect_before ? 0 : e, r1 = rect_before ? s : order;
    if (left) {
      std::vector<float> bp(u * n + 8), tp(u * u + 128), rp((r1 - r0) * u + 128), t(u * n);
      pack_b_ref(f.nr, u, n, b + s, ldb, false, 1.0f, bp.data());
      for (int64_t i = 0; i < u; ++i)
        for (int64_t kk = 0; kk < u; ++kk) tp[packed_a_index(f.mr, u, u, i, kk)] = opa(s + i, s + kk);
      for (int64_t i = r0; i < r1; ++i)
        for (int64_t kk = 0; kk < u; ++kk)
          rp[packed_a_index(f.mr, r1 - r0, u, i - r0, kk)] = opa(i, s + kk);
      strmm_ukr_ref(f, avx2, true, op_upper, u, n, u, tp.data(), bp.data(), t.data(), u, 0);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < u; ++i) b[s + i + j * ldb] = t[i + j * u];
      sgemm_ukr_ref(f, false, r1 - r0, n, u, rp.data(), bp.data(), b + r0, ldb);
    } else {
      std::vector<float> ap(m * u + 128), tp(u * u + 8), rp(u * (r1 - r0) + 8), t(m * u);
      pack_a_ref(f.mr, m, u, b + s * ldb, ldb, false, 1.0f, ap.data());
      for (int64_t kk = 0; kk < u; ++kk)
        for (int64_t j = 0; j < u; ++j) tp[packed_b_index(f.nr, u, u, kk, j)] = opa(s + kk, s + j);
      for (int64_t kk = 0; kk < u; ++kk)
        for (int64_t j = r0; j < r1; ++j)
          rp[packed_b_index(f.nr, r1 - r0, u, kk, j - r0)] = opa(s + kk, j);
      strmm_ukr_ref(f, avx2, false, op_upper, m, u, u, ap.data(), tp.data(), t.data(), m, 0);
      for (int64_t j = 0; j < u; ++j)
        for (int64_t i = 0; i < m; ++i) b[i + (s + j) * ldb] = t[i + j * m];
      sgemm_ukr_ref(f, false, m, r1 - r0, u, ap.data(), rp.data(), b + r0 * ldb, ldb);
    }
  }
}

// Blocked STRSM (strsm_blocked_{left,right}_{upper,lower}_avx2 on the
// non-subnormal road): op(A) X = alpha B or X op(A) = alpha B.
inline void strsm_blocked_ref(const ukr_form& f, const tri_case& tc, int64_t m, int64_t n,
                              float alpha, const float* a, int64_t lda, float* b, int64_t ldb,
                              int64_t kb) {
  if (m <= 0 || n <= 0) return;
  if (alpha != 1.0f) sl3_scale_ref(m, n, alpha, b, ldb);
  if (alpha == 0.0f) return;
  const bool op_upper = tc.upper != tc.trans, left = tc.left;
  const int64_t order = left ? m : n;
  // The packed value of op(A)(r, c): -x off the diagonal (packed with the
  // factor -1.0), the diagonal slot's -1.0f / (-x) (or 1.0) on it.
  auto packed = [&](int64_t r, int64_t c) {
    const bool stored = tc.upper ? (tc.trans ? c <= r : r <= c) : (tc.trans ? c >= r : r >= c);
    if (r == c) return trsm_diag_ref(tc.unit, -1.0f * (tc.trans ? a[c + r * lda] : a[r + c * lda]));
    return stored ? -1.0f * (tc.trans ? a[c + r * lda] : a[r + c * lda]) : 0.0f;
  };
  // Solving order: left upper and right lower from the end.
  const bool from_end = left == op_upper;
  for (const sliver& kbk : k_blocks(order, kb, from_end)) {
    const int64_t s = kbk.start, u = kbk.size, e = s + u;
    // The lines not solved yet.
    const int64_t r0 = from_end ? 0 : e, r1 = from_end ? s : order;
    if (left) {
      std::vector<float> bp(u * n + 8), tp(u * u + 128), rp((r1 - r0) * u + 128);
      for (int64_t i = 0; i < u; ++i)
        for (int64_t kk = 0; kk < u; ++kk) tp[packed_a_index(f.mr, u, u, i, kk)] = packed(s + i, s + kk);
      for (int64_t i = r0; i < r1; ++i)
        for (int64_t kk = 0; kk < u; ++kk)
          rp[packed_a_index(f.mr, r1 - r0, u, i - r0, kk)] = packed(i, s + kk);
      strsm_ukr_ref(f, true, op_upper, u, n, u, tp.data(), bp.data(), b + s, ldb, 0);
      sgemm_ukr_ref(f, false, r1 - r0, n, u, rp.data(), bp.data(), b + r0, ldb);
    } else {
      std::vector<float> xp(m * u + 128), tp(u * u + 8), rp(u * (r1 - r0) + 8);
      for (int64_t kk = 0; kk < u; ++kk)
        for (int64_t j = 0; j < u; ++j) tp[packed_b_index(f.nr, u, u, kk, j)] = packed(s + kk, s + j);
      for (int64_t kk = 0; kk < u; ++kk)
        for (int64_t j = r0; j < r1; ++j)
          rp[packed_b_index(f.nr, r1 - r0, u, kk, j - r0)] = packed(s + kk, j);
      strsm_ukr_ref(f, false, op_upper, m, u, u, xp.data(), tp.data(), b + s * ldb, ldb, 0);
      sgemm_ukr_ref(f, false, m, r1 - r0, u, xp.data(), rp.data(), b + r0 * ldb, ldb);
    }
  }
}

}  // namespace sref
}  // namespace qvn_test
