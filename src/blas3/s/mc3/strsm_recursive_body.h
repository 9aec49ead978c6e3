// The recursive STRSM solvers of the mc3 and avx targets: one template.
// The triangle is cut into diagonal blocks of the current level's size;
// each block is solved by the next level or by the target's leaf driver,
// and the off-diagonal part of the triangle is applied as GEMM updates
// (alpha -1, beta 1) through the target's blocked driver, or its plain
// SGEMM when there is no kernel object. B arrives already scaled by alpha.
//
// Walk direction per case: a forward walk (top-down / left-to-right) ends
// with the short block, a backward walk starts from the far end with full
// blocks so the short block sits at the top or left edge.
// Files compiled for a CPU target only (the code lands in its namespace).
#pragma once

#include <algorithm>
#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/level3.h"
#include "blas3/s/mc3/strsm_level.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace strsm_rec {

// P::leaf (the leaf driver), P::blocked (blocked SGEMM over a kernel object)
// and P::plain (SGEMM without one).
template <class P>
struct updater {
  l3_kobj<float>* kobj;
  // C := C - op(x)*op(y), M x N x K, skipped when K or the output is empty.
  void operator()(const char* ta, const char* tb, int64_t M, int64_t N, int64_t K, const float* x,
                  int64_t ldx, const float* y, int64_t ldy, float* c, int64_t ldc) const {
    if (M <= 0 || N <= 0 || K <= 0) return;
    static const float minus_one = -1.0f, one = 1.0f;
    if (kobj != nullptr) {
      l3_kobj_set_blocks<float>(0, 0, 0, kobj);
      P::blocked(ta, tb, &M, &N, &K, &minus_one, x, &ldx, y, &ldy, &one, c, &ldc,
                 static_cast<int32_t>(kobj->strategy), kobj);
    } else {
      P::plain(ta, tb, &M, &N, &K, &minus_one, x, &ldx, y, &ldy, &one, c, &ldc);
    }
  }
};

template <class P, bool Left>
void solve(const char* upper_f, const char* notrans_f, const char* trans_t_f, const char* diag,
           const int64_t* m, const int64_t* n, const float* alpha, const float* a,
           const int64_t* lda, float* b, const int64_t* ldb, int64_t level, const int64_t* count,
           const strsm_level* table, l3_kobj<float>* kobj) {
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool upper = *upper_f != 0, notrans = *notrans_f != 0;
  const int64_t LDA = *lda, LDB = *ldb;
  const strsm_level& lv = table[level];
  const int64_t T = Left ? M : N;
  const int64_t tb = Left ? lv.blk_m : lv.blk_n;
  const int64_t pb = Left ? lv.blk_n : (lv.blk_m == -1 ? M : lv.blk_m);
  const int64_t t_last = Left ? table[*count].blk_m : table[*count].blk_n;
  const bool to_leaf = level == *count || T <= t_last;
  strsm_solver_sig* const block_solver = to_leaf ? P::leaf : &solve<P, Left>;
  const int64_t next = to_leaf ? *count : level + 1;
  // Forward walks: L/U/T, L/L/N, R/U/N, R/L/T; the others run backward.
  const bool forward = Left ? (upper != notrans) : (upper == notrans);
  // The update order: "before" (left-looking) or "after" (right-looking).
  const bool order_set = lv.order != 0;
  const bool before = Left ? (notrans ? order_set : !order_set) : (notrans ? !order_set : order_set);
  const char* tc = notrans ? "N" : (*trans_t_f != 0 ? "T" : "C");
  const updater<P> upd{kobj};
  auto A = [&](int64_t i, int64_t j) { return a + i + j * LDA; };
  auto B = [&](int64_t i, int64_t j) { return b + i + j * LDB; };

  auto blocks = [&](auto&& body) {
    if (forward) {
      for (int64_t o = 0; o < T; o += tb) body(o, std::min(tb, T - o));
    } else {
      for (int64_t d = T; d > 0; d -= tb) {
        const int64_t bs = std::min(tb, d);
        body(d - bs, bs);
      }
    }
  };

  if (Left) {
    for (int64_t j0 = 0; j0 < N; j0 += pb) {
      const int64_t w = std::min(pb, N - j0);
      blocks([&](int64_t o, int64_t bs) {
        const int64_t rest = M - o - bs;
        auto update = [&]() {
          if (upper && notrans) {
            if (!before) upd("N", "N", o, w, bs, A(0, o), LDA, B(o, j0), LDB, B(0, j0), LDB);
            else upd("N", "N", bs, w, rest, A(o, o + bs), LDA, B(o + bs, j0), LDB, B(o, j0), LDB);
          } else if (upper) {
            if (before) upd(tc, "N", bs, w, o, A(0, o), LDA, B(0, j0), LDB, B(o, j0), LDB);
            else upd(tc, "N", rest, w, bs, A(o, o + bs), LDA, B(o, j0), LDB, B(o + bs, j0), LDB);
          } else if (notrans) {
            if (!before) upd("N", "N", rest, w, bs, A(o + bs, o), LDA, B(o, j0), LDB, B(o + bs, j0), LDB);
            else upd("N", "N", bs, w, o, A(o, 0), LDA, B(0, j0), LDB, B(o, j0), LDB);
          } else {
            if (before) upd(tc, "N", bs, w, rest, A(o + bs, o), LDA, B(o + bs, j0), LDB, B(o, j0), LDB);
            else upd(tc, "N", o, w, bs, A(o, 0), LDA, B(o, j0), LDB, B(0, j0), LDB);
          }
        };
        if (before) update();
        const int64_t bm = bs, bn = w;
        block_solver(upper_f, notrans_f, trans_t_f, diag, &bm, &bn, alpha, A(o, o), lda,
                     B(o, j0), ldb, next, count, table, kobj);
        if (!before) update();
      });
    }
  } else {
    blocks([&](int64_t p, int64_t bs) {
      const int64_t rest = N - p - bs;
      for (int64_t i0 = 0; i0 < M; i0 += pb) {
        const int64_t r = std::min(pb, M - i0);
        auto update = [&]() {
          if (upper && notrans) {
            if (before) upd("N", "N", r, bs, p, B(i0, 0), LDB, A(0, p), LDA, B(i0, p), LDB);
            else upd("N", "N", r, rest, bs, B(i0, p), LDB, A(p, p + bs), LDA, B(i0, p + bs), LDB);
          } else if (upper) {
            if (!before) upd("N", tc, r, p, bs, B(i0, p), LDB, A(0, p), LDA, B(i0, 0), LDB);
            else upd("N", tc, r, bs, rest, B(i0, p + bs), LDB, A(p, p + bs), LDA, B(i0, p), LDB);
          } else if (notrans) {
            if (before) upd("N", "N", r, bs, rest, B(i0, p + bs), LDB, A(p + bs, p), LDA, B(i0, p), LDB);
            else upd("N", "N", r, p, bs, B(i0, p), LDB, A(p, 0), LDA, B(i0, 0), LDB);
          } else {
            if (!before) upd("N", tc, r, rest, bs, B(i0, p), LDB, A(p + bs, p), LDA, B(i0, p + bs), LDB);
            else upd("N", tc, r, bs, p, B(i0, 0), LDB, A(p, 0), LDA, B(i0, p), LDB);
          }
        };
        if (before) update();
        const int64_t bm = r, bn = bs;
        block_solver(upper_f, notrans_f, trans_t_f, diag, &bm, &bn, alpha, A(p, p), lda,
                     B(i0, p), ldb, next, count, table, kobj);
        if (!before) update();
      }
    });
  }
}

}  // namespace strsm_rec
QVN_TARGET_NS_END
