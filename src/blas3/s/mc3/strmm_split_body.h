// The recursive STRMM splitters of the mc3 and avx targets, one template.
// The triangle is cut into diagonal blocks by the plan's level; each block
// gets its diagonal step (next level or leaf) and one GEMM update with
// beta 1, either pushing the block's entry values into the part already
// visited (GEMM first) or pulling the part not yet visited into the
// finished block (GEMM second). Every GEMM reads only entry values of B and
// only the stored triangle of A. Side L walks column chunks outside and
// diagonal blocks inside, side R the other way round (row chunk -1: all
// rows).
// Files compiled for a CPU target only (the code lands in its namespace).
#pragma once

#include <algorithm>
#include <cstdint>

#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace strmm_split {

// P: gemm (the target's SGEMM), leaf_left, leaf_right (eleven arguments),
// level (the level record) and panel(level) (its third word: nonzero reads
// the row panel of A beside the block, zero the column panel).
template <class P, bool Left>
void split(const char* is_upper, const char* is_notrans, const char* is_trans_t,
           const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
           const float* a, const int64_t* lda, float* b, const int64_t* ldb, int64_t level,
           const int64_t* last_level, const typename P::level* levels) {
  const int64_t M = *m, N = *n;
  if (N <= 0 || M <= 0) return;
  const bool upper = *is_upper != 0, notrans = *is_notrans != 0;
  const int64_t LDA = *lda, LDB = *ldb;
  const typename P::level& lv = levels[level];
  const typename P::level& deepest = levels[*last_level];
  const int64_t D = Left ? M : N;
  const bool to_leaf = level == *last_level || D <= (Left ? deepest.row_block : deepest.col_block);
  const int64_t R = Left ? lv.row_block : lv.col_block;
  const int64_t C = Left ? lv.col_block : (lv.row_block == -1 ? M : lv.row_block);
  const bool op_upper = upper == notrans;
  const bool forward = Left ? op_upper : !op_upper;
  const bool gemm_first = Left ? ((P::panel(lv) == 0) == notrans) : ((P::panel(lv) != 0) == notrans);
  const bool panel = P::panel(lv) != 0;
  const char* t = *is_trans_t != 0 ? "T" : "C";
  static const float one = 1.0f;
  auto A = [&](int64_t i, int64_t j) { return a + i + j * LDA; };
  auto B = [&](int64_t i, int64_t j) { return b + i + j * LDB; };
  auto gemm = [&](const char* ta, const char* tb, int64_t gm, int64_t gn, int64_t gk,
                  const float* x, int64_t ldx, const float* y, int64_t ldy, float* c) {
    if (gm <= 0 || gn <= 0 || gk <= 0) return;
    P::gemm(ta, tb, &gm, &gn, &gk, alpha, x, &ldx, y, &ldy, &one, c, &LDB);
  };
  auto diag_step = [&](int64_t rows, int64_t cols, const float* ablk, float* bblk) {
    if (to_leaf) {
      (Left ? P::leaf_left : P::leaf_right)(
          is_upper, is_notrans, is_trans_t, diag, &rows, &cols, alpha, ablk, lda, bblk, ldb);
    } else {
      split<P, Left>(is_upper, is_notrans, is_trans_t, diag, &rows, &cols, alpha, ablk, lda, bblk,
                  ldb, level + 1, last_level, levels);
    }
  };
  auto blocks = [&](auto&& body) {
    if (forward) {
      for (int64_t s = 0; s < D; s += R) body(s, std::min(R, D - s));
    } else {
      for (int64_t d = D; d > 0; d -= R) {
        const int64_t kb = std::min(R, d);
        body(d - kb, kb);
      }
    }
  };
  if (Left) {
    for (int64_t j = 0; j < N; j += C) {
      const int64_t nc = std::min(C, N - j);
      blocks([&](int64_t s, int64_t kb) {
        const int64_t after = D - s - kb;
        auto update = [&]() {
          if (upper && notrans) {
            if (!panel) gemm("N", "N", s, nc, kb, A(0, s), LDA, B(s, j), LDB, B(0, j));
            else gemm("N", "N", kb, nc, after, A(s, s + kb), LDA, B(s + kb, j), LDB, B(s, j));
          } else if (upper) {
            if (!panel) gemm(t, "N", kb, nc, s, A(0, s), LDA, B(0, j), LDB, B(s, j));
            else gemm(t, "N", after, nc, kb, A(s, s + kb), LDA, B(s, j), LDB, B(s + kb, j));
          } else if (notrans) {
            if (!panel) gemm("N", "N", after, nc, kb, A(s + kb, s), LDA, B(s, j), LDB, B(s + kb, j));
            else gemm("N", "N", kb, nc, s, A(s, 0), LDA, B(0, j), LDB, B(s, j));
          } else {
            if (!panel) gemm(t, "N", kb, nc, after, A(s + kb, s), LDA, B(s + kb, j), LDB, B(s, j));
            else gemm(t, "N", s, nc, kb, A(s, 0), LDA, B(s, j), LDB, B(0, j));
          }
        };
        if (gemm_first) update();
        diag_step(kb, nc, A(s, s), B(s, j));
        if (!gemm_first) update();
      });
    }
  } else {
    blocks([&](int64_t s, int64_t kb) {
      const int64_t after = D - s - kb;
      for (int64_t i = 0; i < M; i += C) {
        const int64_t mb = std::min(C, M - i);
        auto update = [&]() {
          if (upper && notrans) {
            if (!panel) gemm("N", "N", mb, kb, s, B(i, 0), LDB, A(0, s), LDA, B(i, s));
            else gemm("N", "N", mb, after, kb, B(i, s), LDB, A(s, s + kb), LDA, B(i, s + kb));
          } else if (upper) {
            if (!panel) gemm("N", t, mb, s, kb, B(i, s), LDB, A(0, s), LDA, B(i, 0));
            else gemm("N", t, mb, kb, after, B(i, s + kb), LDB, A(s, s + kb), LDA, B(i, s));
          } else if (notrans) {
            if (!panel) gemm("N", "N", mb, kb, after, B(i, s + kb), LDB, A(s + kb, s), LDA, B(i, s));
            else gemm("N", "N", mb, s, kb, B(i, s), LDB, A(s, 0), LDA, B(i, 0));
          } else {
            if (!panel) gemm("N", t, mb, after, kb, B(i, s), LDB, A(s + kb, s), LDA, B(i, s + kb));
            else gemm("N", t, mb, kb, s, B(i, 0), LDB, A(s, 0), LDA, B(i, s));
          }
        };
        if (gemm_first) update();
        diag_step(mb, kb, A(s, s), B(i, s));
        if (!gemm_first) update();
      }
    });
  }
}

}  // namespace strmm_split
QVN_TARGET_NS_END
