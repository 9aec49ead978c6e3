// Reference program of the avx2 recursive STRSM (strsm_recursive_avx2, its
// solvers strsm_recursive_{left,right}_avx2 and leaf steps
// strsm_step_{left,right}_avx2) on the road with a work buffer.
//
// The walk fixes which products are formed in which order; the products
// themselves are SGEMM calls (sgemm_avx2 for the updates between diagonal
// blocks, sgemm_nopack_avx2 for the left leaf's remainder rows), passed in as
// callables with the BLAS argument list by value, so the reference fixes the
// walk and leaves those members' own bits to theirs. The leaves use the
// block-kernel and packer references (multiplying by stored reciprocals,
// dividing when a diagonal entry of the leaf is subnormal, nothing for a
// unit diagonal) and the unblocked solve for the rows and columns that are
// not a multiple of 8.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "blas3/s/wide/ref_avx_trsm_solve.h"

namespace qvn_test {
namespace sref {

// gemm(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc).
using rec_gemm = void (*)(char, char, int64_t, int64_t, int64_t, float, const float*, int64_t,
                          const float*, int64_t, float, float*, int64_t);

struct rec_level {
  int64_t mb, nb;
};

struct rec_walk {
  tri_case tc;  // letters decoded (tc.left, stored triangle, transposed, unit)
  const float* a;
  int64_t lda;
  int64_t ldb;
  rec_level lv[2];
  rec_gemm gemm, gemm_nopack;

  bool op_upper() const { return tc.upper != tc.trans; }
  const float* A(int64_t r, int64_t c) const { return a + r + c * lda; }

  // The leaf of a left-side diagonal block: rows r..r+m-1 of B at b.
  void leaf_left(int64_t r, int64_t m, int64_t n, float* b) const {
    const int64_t M8 = m - m % 8, mr = m % 8, N8 = n - n % 8, nr = n % 8;
    // The unblocked solve of rows r0.. (their triangle at A(r + r0, r + r0)).
    auto solve = [&](int64_t r0, int64_t rows, int64_t c0, int64_t cols) {
      strsm_solve_ref(true, tc, rows, cols, 1.0f, A(r + r0, r + r0), lda, b + r0 + c0 * ldb, ldb);
    };
    if (M8 >= 8 && N8 >= 8) {
      bool subnormal = false;
      if (!tc.unit)
        for (int64_t i = 0; i < m; ++i) subnormal |= std::fpclassify(*A(r + i, r + i)) == FP_SUBNORMAL;
      const leaf_diag kind = tc.unit ? leaf_diag::unit : subnormal ? leaf_diag::divide : leaf_diag::reciprocal;
      const leaf_case lc{true, op_upper(), kind};
      const int64_t t0 = op_upper() ? mr : 0;  // the packed triangle's first row
      auto op = [&](int64_t i, int64_t k) {
        return tc.trans ? *A(r + t0 + k, r + t0 + i) : *A(r + t0 + i, r + t0 + k);
      };
      std::vector<float> packed(static_cast<size_t>(64 * M8 * M8 / 8 + 64));
      strsm_leaf_pack_ref(lc, M8, op, packed.data());
      strsm_leaf_block_ref(lc, M8, N8, packed.data(), b + t0, ldb);
      if (mr > 0) {
        // The remainder rows lose the solved rows' share, then are solved.
        const int64_t rem = op_upper() ? 0 : M8, src = op_upper() ? mr : 0;
        const float* ap = tc.trans ? A(r + src, r + rem) : A(r + rem, r + src);
        gemm_nopack(tc.trans ? 'T' : 'N', 'N', mr, N8, M8, -1.0f, ap, lda, b + src, ldb, 1.0f,
                    b + rem, ldb);
        solve(rem, mr, 0, N8);
      }
    } else if (N8 >= 8) {
      solve(0, m, 0, N8);
    }
    if (nr > 0) solve(0, m, N8, nr);
  }

  // The leaf of a right-side diagonal block: columns c..c+n-1 of B at b
  // (m rows).
  void leaf_right(int64_t c, int64_t m, int64_t n, float* b) const {
    const int64_t M8 = m - m % 8, mr = m % 8;
    if (M8 >= 8) {
      bool subnormal = false;
      if (!tc.unit)
        for (int64_t i = 0; i < n; ++i) subnormal |= std::fpclassify(*A(c + i, c + i)) == FP_SUBNORMAL;
      const leaf_diag kind = tc.unit ? leaf_diag::unit : subnormal ? leaf_diag::divide : leaf_diag::reciprocal;
      const leaf_case lc{false, op_upper(), kind};
      auto op = [&](int64_t i, int64_t k) { return tc.trans ? *A(c + k, c + i) : *A(c + i, c + k); };
      std::vector<float> packed(static_cast<size_t>(n * (n + 1) + 64));
      strsm_leaf_pack_ref(lc, n, op, packed.data());
      strsm_leaf_block_ref(lc, n, M8, packed.data(), b, ldb);
    }
    if (mr > 0) strsm_solve_ref(true, tc, mr, n, 1.0f, A(c, c), lda, b + M8, ldb);
  }

  // strsm_recursive_left_avx2 on the rows r..r+m-1 (b at row r), n columns.
  void left(int level, int64_t r, int64_t m, int64_t n, float* b) const {
    const int64_t mb = lv[level].mb, nb = lv[level].nb;
    const bool leaf = level == 1 || m <= lv[1].mb;
    if (m <= 0 || n <= 0) return;
    const char t = tc.trans ? 'T' : 'N';
    for (int64_t c0 = 0; c0 < n; c0 += nb) {
      const int64_t w = n - c0 < nb ? n - c0 : nb;
      float* bc = b + c0 * ldb;
      std::vector<sliver> blocks;  // diagonal blocks in solving order
      if (op_upper())
        for (int64_t e = m; e > 0; e -= mb) blocks.push_back({e - mb > 0 ? e - mb : 0, e < mb ? e : mb});
      else
        for (int64_t s = 0; s < m; s += mb) blocks.push_back({s, m - s < mb ? m - s : mb});
      for (const sliver& d : blocks) {
        const int64_t rr = d.start, k = d.size;
        if (leaf)
          leaf_left(r + rr, k, w, bc + rr);
        else
          left(level + 1, r + rr, k, w, bc + rr);
        // The rows not yet solved lose the solved block's share.
        if (op_upper() && rr > 0)
          gemm(tc.trans ? t : 'N', 'N', rr, w, k, -1.0f,
               tc.trans ? A(r + rr, r) : A(r, r + rr), lda, bc + rr, ldb, 1.0f, bc, ldb);
        if (!op_upper() && m - rr - k > 0)
          gemm(tc.trans ? t : 'N', 'N', m - rr - k, w, k, -1.0f,
               tc.trans ? A(r + rr, r + rr + k) : A(r + rr + k, r + rr), lda, bc + rr, ldb, 1.0f,
               bc + rr + k, ldb);
      }
    }
  }

  // strsm_recursive_right_avx2 on the columns c..c+n-1 (b at column c).
  void right(int level, int64_t c, int64_t m, int64_t n, float* b) const {
    const int64_t mb = lv[level].mb < 0 ? m : lv[level].mb, nb = lv[level].nb;
    const bool leaf = level == 1 || n <= lv[1].nb;
    if (m <= 0 || n <= 0) return;
    const char t = tc.trans ? 'T' : 'N';
    std::vector<sliver> blocks;
    if (op_upper())
      for (int64_t s = 0; s < n; s += nb) blocks.push_back({s, n - s < nb ? n - s : nb});
    else
      for (int64_t e = n; e > 0; e -= nb) blocks.push_back({e - nb > 0 ? e - nb : 0, e < nb ? e : nb});
    for (const sliver& d : blocks)
      for (int64_t r0 = 0; r0 < m; r0 += mb) {
        const int64_t rows = m - r0 < mb ? m - r0 : mb, cc = d.start, k = d.size;
        float* br = b + r0;
        if (leaf)
          leaf_right(c + cc, rows, k, br + cc * ldb);
        else
          right(level + 1, c + cc, rows, k, br + cc * ldb);
        if (op_upper() && n - cc - k > 0)
          gemm('N', tc.trans ? t : 'N', rows, n - cc - k, k, -1.0f, br + cc * ldb, ldb,
               tc.trans ? A(c + cc + k, c + cc) : A(c + cc, c + cc + k), lda, 1.0f,
               br + (cc + k) * ldb, ldb);
        if (!op_upper() && cc > 0)
          gemm('N', tc.trans ? t : 'N', rows, cc, k, -1.0f, br + cc * ldb, ldb,
               tc.trans ? A(c, c + cc) : A(c + cc, c), lda, 1.0f, br, ldb);
      }
  }
};

// strsm_recursive_avx2 with its work buffer: the levels by the order, B
// scaled by alpha, then the solver from the start level.
inline void strsm_recursive_ref(const tri_case& tc, int64_t m, int64_t n, float alpha,
                                const float* a, int64_t lda, float* b, int64_t ldb, rec_gemm gemm,
                                rec_gemm gemm_nopack) {
  if (m <= 0 || n <= 0) return;
  if (alpha == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = 0.0f;
    return;
  }
  rec_walk w{tc, a, lda, ldb, {}, gemm, gemm_nopack};
  int start = 0;
  if (tc.left) {
    const int64_t mb0 = m < 512 ? 512 : m < 8192 ? 256 : 1024, mb1 = m < 512 ? 512 : 256;
    w.lv[0] = {mb0, 1024};
    w.lv[1] = {mb1, 1024};
    start = m >= mb0 ? 0 : m >= mb1 ? 1 : 0;
  } else {
    int64_t nb0, nb1;
    if (n < 512) nb0 = 512, nb1 = 512;
    else if (n < 1024) nb0 = 256, nb1 = 256;
    else if (n < 4096) nb0 = 256, nb1 = 64;
    else if (n < 8192) nb0 = m >= 400 ? 1024 : 256, nb1 = m >= 400 ? 256 : 64;
    else nb0 = 1024, nb1 = 256;
    w.lv[0] = {1024, nb0};
    w.lv[1] = {1024, nb1};
    start = n > nb0 ? 0 : n > nb1 ? 1 : 0;
  }
  if (alpha != 1.0f)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = alpha * b[i + j * ldb];
  if (tc.left)
    w.left(start, 0, m, n, b);
  else
    w.right(start, 0, m, n, b);
}

}  // namespace sref
}  // namespace qvn_test
