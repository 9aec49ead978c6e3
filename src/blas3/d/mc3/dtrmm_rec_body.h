// The side-L and side-R recursions of the mc3 DTRMM as templates over their
// callees (the general product and the leaf), so that what they call can
// be checked with stand-ins. Pure control code with internal linkage.
//
// Policy P (static members):
//   gemm(the thirteen GEMM arguments)   C := alpha*op(A)*op(B) + beta*C
//   leaf_left, leaf_right               the fourteen recursion arguments
//
// A recursion visits the diagonal blocks of op(A) in the direction of its
// triangle, blocks sized by its level. For each block, one product with
// beta 1 first adds the block's still unchanged rows (side L) or columns
// (side R) into the part of B already processed; then the callee (the
// next level, or the leaf at the deepest level or once the size fits the
// deepest block) multiplies the block by its diagonal block. Every row or
// column of B thus gets its own diagonal block first and then one product
// per block visited after it. The side-L recursion needs alpha 1 (its leaf
// scales only part of the block); the side-R one carries the caller's
// alpha into every product and leaf.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"

namespace qvn {
namespace dtrmm_rec {
namespace {

inline int64_t min64(int64_t x, int64_t y) { return x < y ? x : y; }

template <class P>
void left(const char* upper, const char* notrans, const char* trans_t, const char* diag,
          const int64_t* m, const int64_t* n, const double* alpha, const double* a,
          const int64_t* lda, double* b, const int64_t* ldb, int64_t level,
          const int64_t* last_level, const dtrmm_level* levels) {
  static const double one = 1.0;
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb, last = *last_level;
  const dtrmm_level& lv = levels[level];
  const bool to_leaf = level == last || M <= levels[last].row_block;
  if (N < 1 || M < 1) return;
  const bool up = *upper != 0, nt = *notrans != 0;
  const bool op_upper = up == nt;
  const char* tl = *trans_t != 0 ? "T" : "C";
  const int64_t mb = lv.row_block > 0 ? lv.row_block : M, nb = lv.col_block > 0 ? lv.col_block : N;
  auto A = [a, la](int64_t i, int64_t j) { return a + i + j * la; };
  for (int64_t c0 = 0; c0 < N; c0 += nb) {
    const int64_t w = min64(nb, N - c0);
    auto B = [b, lb, c0](int64_t i) { return b + i + c0 * lb; };
    const int64_t blocks = (M + mb - 1) / mb;
    for (int64_t q = 0; q < blocks; ++q) {
      const int64_t i0 = op_upper ? q * mb : (M - (q + 1) * mb > 0 ? M - (q + 1) * mb : 0);
      const int64_t i1 = op_upper ? min64(i0 + mb, M) : M - q * mb;
      const int64_t h = i1 - i0, below = M - i1;
      if (op_upper && i0 > 0) {
        if (up) P::gemm("N", "N", &i0, &w, &h, alpha, A(0, i0), lda, B(i0), ldb, &one, B(0), ldb);
        else P::gemm(tl, "N", &i0, &w, &h, alpha, A(i0, 0), lda, B(i0), ldb, &one, B(0), ldb);
      } else if (!op_upper && below > 0) {
        if (up) P::gemm(tl, "N", &below, &w, &h, alpha, A(i0, i1), lda, B(i0), ldb, &one, B(i1), ldb);
        else P::gemm("N", "N", &below, &w, &h, alpha, A(i1, i0), lda, B(i0), ldb, &one, B(i1), ldb);
      }
      if (to_leaf)
        P::leaf_left(upper, notrans, trans_t, diag, &h, &w, alpha, A(i0, i0), lda, B(i0), ldb,
                     last, last_level, levels);
      else
        left<P>(upper, notrans, trans_t, diag, &h, &w, alpha, A(i0, i0), lda, B(i0), ldb,
                level + 1, last_level, levels);
    }
  }
}

template <class P>
void right(const char* upper, const char* notrans, const char* trans_t,
           const char* diag, const int64_t* m, const int64_t* n, const double* alpha,
           const double* a, const int64_t* lda, double* b, const int64_t* ldb, int64_t level,
           const int64_t* last_level, const dtrmm_level* levels) {
  static const double one = 1.0;
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb, last = *last_level;
  const dtrmm_level& lv = levels[level];
  const bool to_leaf = level == last || N <= levels[last].col_block;
  if (N < 1 || M < 1) return;
  const bool up = *upper != 0, nt = *notrans != 0;
  const bool op_upper = up == nt;
  const char* tl = *trans_t != 0 ? "T" : "C";
  const int64_t nb = lv.col_block > 0 ? lv.col_block : N, mb = lv.row_block > 0 ? lv.row_block : M;
  auto A = [a, la](int64_t i, int64_t j) { return a + i + j * la; };
  const int64_t blocks = (N + nb - 1) / nb;
  for (int64_t q = 0; q < blocks; ++q) {
    const int64_t j0 = op_upper ? (N - (q + 1) * nb > 0 ? N - (q + 1) * nb : 0) : q * nb;
    const int64_t j1 = op_upper ? N - q * nb : min64(j0 + nb, N);
    const int64_t w = j1 - j0, after = N - j1;
    for (int64_t r0 = 0; r0 < M; r0 += mb) {
      const int64_t h = min64(mb, M - r0);
      auto B = [b, lb, r0](int64_t j) { return b + r0 + j * lb; };
      if (op_upper && after > 0) {
        if (up) P::gemm("N", "N", &h, &after, &w, alpha, B(j0), ldb, A(j0, j1), lda, &one, B(j1), ldb);
        else P::gemm("N", tl, &h, &after, &w, alpha, B(j0), ldb, A(j1, j0), lda, &one, B(j1), ldb);
      } else if (!op_upper && j0 > 0) {
        if (up) P::gemm("N", tl, &h, &j0, &w, alpha, B(j0), ldb, A(0, j0), lda, &one, B(0), ldb);
        else P::gemm("N", "N", &h, &j0, &w, alpha, B(j0), ldb, A(j0, 0), lda, &one, B(0), ldb);
      }
      if (to_leaf)
        P::leaf_right(upper, notrans, trans_t, diag, &h, &w, alpha, A(j0, j0), lda, B(j0), ldb,
                      last, last_level, levels);
      else
        right<P>(upper, notrans, trans_t, diag, &h, &w, alpha, A(j0, j0), lda, B(j0), ldb,
                 level + 1, last_level, levels);
    }
  }
}

}  // namespace
}  // namespace dtrmm_rec
}  // namespace qvn
