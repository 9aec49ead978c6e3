// The recursive CTRSM solvers of the avx and mc3 targets: one template per
// side over the target's leaf driver and GEMM pair. The caller (the
// target's variant) has applied alpha and built a table of block levels; at
// each level the triangle is cut into diagonal blocks of that level's size
// and the other dimension of B into panels, each block goes to the next
// level or, at the last level or once the triangle fits it, to the leaf
// driver, and the coupling between diagonal blocks is applied as GEMM
// updates (alpha -1 + 0i, beta 1 + 0i) through the kernel object's blocked
// GEMM, or the target's plain CGEMM when there is no kernel object. The
// triangle is never halved: every cut comes from the table. No arithmetic
// happens here.
//
// The level's row_panel picks which part of A the updates read: 0 the
// column panel beside the diagonal block, otherwise the row panel; with
// op(A) this decides whether a block's update follows its solve (subtract
// the solved block from everything still to solve) or precedes it (gather
// what is already solved).
//
// P supplies leaf (the leaf driver, ctrsm_rec_sig), blocked (blocked CGEMM
// with strategy and kernel object) and plain (CGEMM without one).
#pragma once

#include <algorithm>
#include <cstdint>

#include "blas3/c/ctrsm.h"
#include "blas3/framework/l3_kobj.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace ctrsm_rec {

constexpr float k_minus_one[2] = {-1.0f, 0.0f};
constexpr float k_one[2] = {1.0f, 0.0f};

// C := C - opa(P)*opb(Q), made only when the count named in the blocking
// tables (here k or the output width) is positive.
template <class P>
void update(l3_kobj<float>* kobj, const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
            const float* p, int64_t ldp, const float* q, int64_t ldq, float* c, int64_t ldc) {
  if (kobj != nullptr) {
    l3_kobj_set_blocks<float>(0, 0, 0, kobj);
    P::blocked(ta, tb, &m, &n, &k, k_minus_one, p, &ldp, q, &ldq, k_one, c, &ldc,
               static_cast<int32_t>(kobj->strategy), kobj);
  } else {
    P::plain(ta, tb, &m, &n, &k, k_minus_one, p, &ldp, q, &ldq, k_one, c, &ldc);
  }
}

// Blocks of len in solve order: f(start, size).
template <class F>
inline void blocks(int64_t len, int64_t w, bool forward, F f) {
  if (forward) {
    for (int64_t s = 0; s < len; s += w) f(s, std::min(w, len - s));
  } else {
    for (int64_t e = len; e > 0; e -= w) {
      const int64_t sz = std::min(w, e);
      f(e - sz, sz);
    }
  }
}

// op(A) * X = B, A of order M on the left.
template <class P>
void left(const char* upper_f, const char* notrans_f, const char* trans_t_f, const char* diag,
          const int64_t* m, const int64_t* n, const float* alpha, const float* a,
          const int64_t* lda, float* b, const int64_t* ldb, int64_t level, const int64_t* last,
          const l3_block_level* levels, l3_kobj<float>* kobj) {
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool upper = *upper_f != 0, nt = *notrans_f != 0;
  const char* X = nt ? "N" : (*trans_t_f != 0 ? "T" : "C");
  const int64_t la = *lda, lb = *ldb, L = *last;
  const l3_block_level& lv = levels[level];
  const bool leaf = level == L || M <= levels[L].row_block;
  ctrsm_rec_sig* const next = leaf ? P::leaf : &left<P>;
  const int64_t next_level = leaf ? L : level + 1;
  const bool rp = lv.row_panel != 0;
  const bool forward = upper != nt;  // lower N, upper T/C
  auto A = [&](int64_t i, int64_t j) { return a + 2 * (i + j * la); };
  auto B = [&](int64_t i, int64_t j) { return b + 2 * (i + j * lb); };
  for (int64_t j = 0; j < N; j += lv.col_block) {
    const int64_t nj = std::min(lv.col_block, N - j);
    blocks(M, lv.row_block, forward, [&](int64_t r0, int64_t mbk) {
      const int64_t rest = M - r0 - mbk;
      // One row of the blocking table: before or after the solve.
      auto upd = [&](bool after) {
        if (!upper && nt) {
          if (!rp && after && rest > 0)
            update<P>(kobj, "N", "N", rest, nj, mbk, A(r0 + mbk, r0), la, B(r0, j), lb, B(r0 + mbk, j), lb);
          if (rp && !after && r0 > 0)
            update<P>(kobj, "N", "N", mbk, nj, r0, A(r0, 0), la, B(0, j), lb, B(r0, j), lb);
        } else if (!upper) {
          if (!rp && !after && rest > 0)
            update<P>(kobj, X, "N", mbk, nj, rest, A(r0 + mbk, r0), la, B(r0 + mbk, j), lb, B(r0, j), lb);
          if (rp && after && r0 > 0)
            update<P>(kobj, X, "N", r0, nj, mbk, A(r0, 0), la, B(r0, j), lb, B(0, j), lb);
        } else if (nt) {
          if (!rp && after && r0 > 0)
            update<P>(kobj, "N", "N", r0, nj, mbk, A(0, r0), la, B(r0, j), lb, B(0, j), lb);
          if (rp && !after && rest > 0)
            update<P>(kobj, "N", "N", mbk, nj, rest, A(r0, r0 + mbk), la, B(r0 + mbk, j), lb, B(r0, j), lb);
        } else {
          if (!rp && !after && r0 > 0)
            update<P>(kobj, X, "N", mbk, nj, r0, A(0, r0), la, B(0, j), lb, B(r0, j), lb);
          if (rp && after && rest > 0)
            update<P>(kobj, X, "N", rest, nj, mbk, A(r0, r0 + mbk), la, B(r0, j), lb, B(r0 + mbk, j), lb);
        }
      };
      upd(false);
      next(upper_f, notrans_f, trans_t_f, diag, &mbk, &nj, alpha, A(r0, r0), lda, B(r0, j), ldb,
           next_level, last, levels, kobj);
      upd(true);
    });
  }
}

// X * op(A) = B, A of order N on the right.
template <class P>
void right(const char* upper_f, const char* notrans_f, const char* trans_t_f, const char* diag,
           const int64_t* m, const int64_t* n, const float* alpha, const float* a,
           const int64_t* lda, float* b, const int64_t* ldb, int64_t level, const int64_t* last,
           const l3_block_level* levels, l3_kobj<float>* kobj) {
  (void)alpha;
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool upper = *upper_f != 0, nt = *notrans_f != 0;
  const char* X = nt ? "N" : (*trans_t_f != 0 ? "T" : "C");
  const int64_t la = *lda, lb = *ldb, L = *last;
  const l3_block_level& lv = levels[level];
  const bool leaf = level == L || N <= levels[L].col_block;
  ctrsm_rec_sig* const next = leaf ? P::leaf : &right<P>;
  const int64_t next_level = leaf ? L : level + 1;
  const bool rp = lv.row_panel != 0;
  const bool forward = upper == nt;  // upper N, lower T/C
  const int64_t mb = lv.row_block == -1 ? M : lv.row_block;
  auto A = [&](int64_t i, int64_t j) { return a + 2 * (i + j * la); };
  auto B = [&](int64_t i, int64_t j) { return b + 2 * (i + j * lb); };
  blocks(N, lv.col_block, forward, [&](int64_t c0, int64_t nc) {
    const int64_t rest = N - c0 - nc;
    for (int64_t r = 0; r < M; r += mb) {
      const int64_t mr = std::min(mb, M - r);
      auto upd = [&](bool after) {
        if (!upper && nt) {
          if (!rp && !after && rest > 0)
            update<P>(kobj, "N", "N", mr, nc, rest, B(r, c0 + nc), lb, A(c0 + nc, c0), la, B(r, c0), lb);
          if (rp && after && c0 > 0)
            update<P>(kobj, "N", "N", mr, c0, nc, B(r, c0), lb, A(c0, 0), la, B(r, 0), lb);
        } else if (!upper) {
          if (!rp && after && rest > 0)
            update<P>(kobj, "N", X, mr, rest, nc, B(r, c0), lb, A(c0 + nc, c0), la, B(r, c0 + nc), lb);
          if (rp && !after && c0 > 0)
            update<P>(kobj, "N", X, mr, nc, c0, B(r, 0), lb, A(c0, 0), la, B(r, c0), lb);
        } else if (nt) {
          if (!rp && !after && c0 > 0)
            update<P>(kobj, "N", "N", mr, nc, c0, B(r, 0), lb, A(0, c0), la, B(r, c0), lb);
          if (rp && after && rest > 0)
            update<P>(kobj, "N", "N", mr, rest, nc, B(r, c0), lb, A(c0, c0 + nc), la, B(r, c0 + nc), lb);
        } else {
          if (!rp && after && c0 > 0)
            update<P>(kobj, "N", X, mr, c0, nc, B(r, c0), lb, A(0, c0), la, B(r, 0), lb);
          if (rp && !after && rest > 0)
            update<P>(kobj, "N", X, mr, nc, rest, B(r, c0 + nc), lb, A(c0, c0 + nc), la, B(r, c0), lb);
        }
      };
      upd(false);
      next(upper_f, notrans_f, trans_t_f, diag, &mr, &nc, k_one, A(c0, c0), lda, B(r, c0), ldb,
           next_level, last, levels, kobj);
      upd(true);
    }
  });
}

}  // namespace ctrsm_rec
QVN_TARGET_NS_END
