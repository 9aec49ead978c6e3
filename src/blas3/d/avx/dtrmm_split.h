// The recursive splitters of the avx target's blocked DTRMM, as templates
// over the routines they call, so the block walk can be checked with
// stand-ins. Pure control code: an instance is named after its policy type,
// which lives in the instantiating target's namespace.
//
// Policy P (static members):
//   gemm(13 GEMM arguments)                     C := alpha*op(A)*op(B) + C
//   leaf_left(14 arguments of the left leaf)    B := op(T)*B, one block
//   right_small(11 arguments of the selector)   B := alpha*B*op(T), one block
//
// The triangle is cut into diagonal blocks of the current level's size (row
// table[level].row_block on the left, col_block on the right); each block's
// coupling with the rest of B is one GEMM with beta 1, and the block itself
// goes one level deeper or, at the last level or once the whole problem
// fits the last level's size, to the leaf. The left side works panel by
// panel of col_block columns; the right side in passes of row_block rows
// (-1: all). trans_view (nonzero) picks, per case, the order in which the
// GEMM comes before the diagonal block; both orders read only parts of B
// that still hold their input.
#pragma once

#include <algorithm>
#include <cstdint>

#include "blas3/d/dtrxm.h"

namespace qvn {

template <class P>
struct dtrmm_split_plan {
  // The splitter's arguments, by address except level.
#define QVN_SPLIT_ARGS                                                                        \
  const char *upper, const char *opn, const char *opt, const char *diag, const int64_t *m_,    \
      const int64_t *n_, const double *alpha, const double *a, const int64_t *lda_, double *b, \
      const int64_t *ldb_, int64_t level, const int64_t *last_level, const dtrmm_level *table

  static void left(QVN_SPLIT_ARGS) {
    const int64_t m = *m_, n = *n_, lda = *lda_, ldb = *ldb_, last = *last_level;
    const dtrmm_level& lv = table[level];
    const int64_t mb = lv.row_block, nb = lv.col_block;
    const bool alt = lv.trans_view != 0;
    const bool to_leaf = level == last || m <= table[last].row_block;
    if (n < 1) return;
    const bool up = *upper != 0, notr = *opn != 0;
    const char* tl = *opt ? "T" : "C";
    const double one = 1.0;
    auto A = [&](int64_t i, int64_t k) { return a + i + k * lda; };
    // C(rows r0.., c columns) += alpha*op(A block at (i, k))*B(rows q0.., kk rows).
    auto gemm = [&](bool tr, int64_t i, int64_t k, int64_t rows, int64_t kk, int64_t c,
                    double* bp, int64_t q0, int64_t r0) {
      P::gemm(tr ? tl : "N", "N", &rows, &c, &kk, alpha, A(i, k), &lda, bp + q0, &ldb, &one,
              bp + r0, &ldb);
    };
    auto diag_blk = [&](int64_t s, int64_t h, int64_t c, double* bp) {
      if (to_leaf)
        P::leaf_left(upper, opn, opt, diag, &h, &c, alpha, A(s, s), &lda, bp + s, &ldb, last,
                     last_level, table);
      else
        left(upper, opn, opt, diag, &h, &c, alpha, A(s, s), &lda, bp + s, &ldb, level + 1,
             last_level, table);
    };
    // The sweep of each case:
    //   U, A:   alt forward  (diag; B[s:e] += A[s:e,e:m] B[e:m])
    //           else forward (B[0:s] += A[0:s,s:e] B[s:e]; diag)
    //   U, A^T: alt backward (B[e:m] += A[s:e,e:m]^T B[s:e]; diag)
    //           else backward (diag; B[s:e] += A[0:s,s:e]^T B[0:s])
    //   L, A:   alt backward (diag; B[s:e] += A[s:e,0:s] B[0:s])
    //           else backward (B[e:m] += A[e:m,s:e] B[s:e]; diag)
    //   L, A^T: alt forward  (B[0:s] += A[s:e,0:s]^T B[s:e]; diag)
    //           else forward (diag; B[s:e] += A[e:m,s:e]^T B[e:m])
    const bool forward = up == notr;
    for (int64_t j0 = 0; j0 < n; j0 += nb) {
      const int64_t c = std::min(nb, n - j0);
      double* bp = b + j0 * ldb;
      auto block = [&](int64_t s, int64_t h) {
        const int64_t e = s + h, rest = m - e;
        if (up && notr) {
          if (alt) {
            diag_blk(s, h, c, bp);
            if (rest > 0) gemm(false, s, e, h, rest, c, bp, e, s);
          } else {
            if (s > 0) gemm(false, 0, s, s, h, c, bp, s, 0);
            diag_blk(s, h, c, bp);
          }
        } else if (up) {
          if (alt) {
            if (rest > 0) gemm(true, s, e, rest, h, c, bp, s, e);
            diag_blk(s, h, c, bp);
          } else {
            diag_blk(s, h, c, bp);
            if (s > 0) gemm(true, 0, s, h, s, c, bp, 0, s);
          }
        } else if (notr) {
          if (alt) {
            diag_blk(s, h, c, bp);
            if (s > 0) gemm(false, s, 0, h, s, c, bp, 0, s);
          } else {
            if (rest > 0) gemm(false, e, s, rest, h, c, bp, s, e);
            diag_blk(s, h, c, bp);
          }
        } else {
          if (alt) {
            if (s > 0) gemm(true, s, 0, s, h, c, bp, s, 0);
            diag_blk(s, h, c, bp);
          } else {
            diag_blk(s, h, c, bp);
            if (rest > 0) gemm(true, e, s, h, rest, c, bp, e, s);
          }
        }
      };
      if (forward)
        for (int64_t s = 0; s < m; s += mb) block(s, std::min(mb, m - s));
      else
        for (int64_t e = m; e > 0; e -= mb) {
          const int64_t h = std::min(mb, e);
          block(e - h, h);
        }
    }
  }

  static void right(QVN_SPLIT_ARGS) {
    const int64_t m = *m_, n = *n_, lda = *lda_, ldb = *ldb_, last = *last_level;
    const dtrmm_level& lv = table[level];
    const int64_t mb = lv.row_block < 0 ? m : lv.row_block, nb = lv.col_block;
    const bool alt = lv.trans_view != 0;
    const bool to_leaf = level == last || n <= table[last].col_block;
    if (n < 1) return;
    const bool up = *upper != 0, notr = *opn != 0;
    const char* tl = *opt ? "T" : "C";
    const double one = 1.0;
    auto A = [&](int64_t i, int64_t k) { return a + i + k * lda; };
    // B(pass rows, columns c0..) += alpha*B(pass rows, columns q0.., k)*op(A block at (i, k2)).
    auto gemm = [&](bool tr, double* bp, int64_t rows, int64_t c0, int64_t cols, int64_t q0,
                    int64_t kk, int64_t i, int64_t k2) {
      P::gemm("N", tr ? tl : "N", &rows, &cols, &kk, alpha, bp + q0 * ldb, &ldb, A(i, k2), &lda,
              &one, bp + c0 * ldb, &ldb);
    };
    auto diag_blk = [&](int64_t s, int64_t h, int64_t rows, double* bp) {
      if (to_leaf)
        P::right_small(upper, opn, opt, diag, &rows, &h, alpha, A(s, s), &lda, bp + s * ldb, &ldb);
      else
        right(upper, opn, opt, diag, &rows, &h, alpha, A(s, s), &lda, bp + s * ldb, &ldb,
              level + 1, last_level, table);
    };
    //   U, A:   backward; alt: B[:,e:n] += B[:,s:e] A[s:e,e:n]; diag
    //                     else: diag; B[:,s:e] += B[:,0:s] A[0:s,s:e]
    //   U, A^T: forward;  alt: diag; B[:,s:e] += B[:,e:n] A[s:e,e:n]^T
    //                     else: B[:,0:s] += B[:,s:e] A[0:s,s:e]^T; diag
    //   L, A:   forward;  alt: B[:,0:s] += B[:,s:e] A[s:e,0:s]; diag
    //                     else: diag; B[:,s:e] += B[:,e:n] A[e:n,s:e]
    //   L, A^T: backward; alt: diag; B[:,s:e] += B[:,0:s] A[s:e,0:s]^T
    //                     else: B[:,e:n] += B[:,s:e] A[e:n,s:e]^T; diag
    const bool forward = up != notr;
    auto block = [&](int64_t s, int64_t h) {
      const int64_t e = s + h, rest = n - e;
      for (int64_t i0 = 0; i0 < m; i0 += mb) {
        const int64_t rows = std::min(mb, m - i0);
        double* bp = b + i0;
        if (up && notr) {
          if (alt) {
            if (rest > 0) gemm(false, bp, rows, e, rest, s, h, s, e);
            diag_blk(s, h, rows, bp);
          } else {
            diag_blk(s, h, rows, bp);
            if (s > 0) gemm(false, bp, rows, s, h, 0, s, 0, s);
          }
        } else if (up) {
          if (alt) {
            diag_blk(s, h, rows, bp);
            if (rest > 0) gemm(true, bp, rows, s, h, e, rest, s, e);
          } else {
            if (s > 0) gemm(true, bp, rows, 0, s, s, h, 0, s);
            diag_blk(s, h, rows, bp);
          }
        } else if (notr) {
          if (alt) {
            if (s > 0) gemm(false, bp, rows, 0, s, s, h, s, 0);
            diag_blk(s, h, rows, bp);
          } else {
            diag_blk(s, h, rows, bp);
            if (rest > 0) gemm(false, bp, rows, s, h, e, rest, e, s);
          }
        } else {
          if (alt) {
            diag_blk(s, h, rows, bp);
            if (s > 0) gemm(true, bp, rows, s, h, 0, s, s, 0);
          } else {
            if (rest > 0) gemm(true, bp, rows, e, rest, s, h, e, s);
            diag_blk(s, h, rows, bp);
          }
        }
      }
    };
    if (forward)
      for (int64_t s = 0; s < n; s += nb) block(s, std::min(nb, n - s));
    else
      for (int64_t e = n; e > 0; e -= nb) {
        const int64_t h = std::min(nb, e);
        block(e - h, h);
      }
  }
#undef QVN_SPLIT_ARGS
};

}  // namespace qvn
