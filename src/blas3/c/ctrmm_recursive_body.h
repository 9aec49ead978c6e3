// The control code of the recursive CTRMM of the avx and mc3 targets, as
// templates over what it calls, so that one text serves both targets and the
// calls can be checked with stand-ins: the side-left and side-right
// recursions, the leaf switches and the variant above them. No arithmetic of
// its own; instantiated in the including file's per-target namespace.
//
// Policy P (static members, as needed by the template used):
//   gemm(the thirteen GEMM arguments)        C := alpha*op(A)*op(B) + beta*C
//   beta(m, n, beta, c, ldc)                 C := beta*C (zero fill for 0)
//   rec_left, rec_right                      the recursions (ctrmm_rec_sig)
//   leaf_left, leaf_right                    the leaf switches (ctrmm_rec_sig)
//   right_small[6], left_case[6]             the small kernels (ctrmm_small_sig),
//                                            in the order upper N, T, C, lower N, T, C
#pragma once

#include <cstdint>

#include "blas3/c/ctrmm_plan.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace ctrmm_rec {

inline int64_t min64(int64_t x, int64_t y) { return x < y ? x : y; }

// Index of the kernel for the flags: the upper flag decides first, then op
// N, then op T; both op flags clear select the conjugate transpose.
inline int kernel_index(const char* upper, const char* op_n, const char* op_t) {
  const int base = *upper != 0 ? 0 : 3;
  return base + (*op_n != 0 ? 0 : *op_t != 0 ? 1 : 2);
}

inline const char* op_letter(const char* op_n, const char* op_t) {
  return *op_n != 0 ? "N" : *op_t != 0 ? "T" : "C";
}

// The leaf switches: the flags pick the kernel, which gets the eight
// kernel arguments unchanged; the plan arguments are not read.
template <class P>
void select_right(const char* upper, const char* op_n, const char* op_t, const char* diag,
                  const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                  const int64_t* lda, float* b, const int64_t* ldb, uint64_t, const int64_t*,
                  const ctrmm_plan_level*) {
  P::right_small[kernel_index(upper, op_n, op_t)](diag, m, n, alpha, a, lda, b, ldb);
}

// The side-left leaves multiply with alpha one whatever they are given: the
// variant has scaled B before the recursion started.
template <class P>
void select_left(const char* upper, const char* op_n, const char* op_t, const char* diag,
                 const int64_t* m, const int64_t* n, const float*, const float* a,
                 const int64_t* lda, float* b, const int64_t* ldb, uint64_t, const int64_t*,
                 const ctrmm_plan_level*) {
  static const float one[2] = {1.0f, 0.0f};
  P::left_case[kernel_index(upper, op_n, op_t)](diag, m, n, one, a, lda, b, ldb);
}

// B := alpha*B*op(A), A of order n. The triangle's order is cut into
// diagonal blocks of the level's column block, swept in the direction in
// which a block's still unchanged columns can be used: right to left when
// op(A) is upper, left to right when it is lower. The rows go in chunks of
// the level's row block (-1: all at once). Per block, update form 1 (or any
// non-zero value) with op N and form 0 with op T or C first add the block's
// columns, times alpha, into the columns already finished and then multiply
// the block by its diagonal block; the other forms multiply first and then
// gather into the block what the unprocessed columns contribute.
template <class P>
void right(const char* upper, const char* op_n, const char* op_t, const char* diag,
           const int64_t* m, const int64_t* n, const float* alpha, const float* a,
           const int64_t* lda, float* b, const int64_t* ldb, uint64_t level,
           const int64_t* last_level, const ctrmm_plan_level* levels) {
  static const float one[2] = {1.0f, 0.0f};
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  const ctrmm_plan_level& lv = levels[level];
  const int64_t rows = lv.row_block == -1 ? M : lv.row_block, step = lv.col_block;
  const bool form1 = lv.update_form != 0;
  // The next level is chosen once, from this call's n.
  const bool to_leaf =
      static_cast<int64_t>(level) == *last_level || N <= levels[*last_level].col_block;
  if (N <= 0) return;
  const bool up = *upper != 0, opn = *op_n != 0;
  const bool op_upper = up == opn;
  const char* tb = op_letter(op_n, op_t);
  auto A = [a, la](int64_t r, int64_t c) { return a + 2 * (r + c * la); };
  auto block = [&](int64_t s, int64_t e) {
    const int64_t w = e - s, after = N - e;
    for (int64_t i0 = 0; i0 < M; i0 += rows) {
      const int64_t mb = min64(rows, M - i0);
      auto B = [b, lb, i0](int64_t c) { return b + 2 * (i0 + c * lb); };
      auto diag_op = [&] {
        if (to_leaf)
          P::leaf_right(upper, op_n, op_t, diag, &mb, &w, alpha, A(s, s), lda, B(s), ldb,
                        level + 1, last_level, levels);
        else
          right<P>(upper, op_n, op_t, diag, &mb, &w, alpha, A(s, s), lda, B(s), ldb, level + 1,
                   last_level, levels);
      };
      // Scatter (GEMM first) or gather (diagonal first), per the table of
      // the triangle, the op and the form.
      const bool scatter = opn ? form1 : !form1;
      if (scatter) {
        if (op_upper && after > 0) {
          // Block columns into the finished columns to their right.
          P::gemm("N", tb, &mb, &after, &w, alpha, B(s), ldb, up ? A(s, e) : A(e, s), lda, one,
                  B(e), ldb);
        } else if (!op_upper && s > 0) {
          P::gemm("N", tb, &mb, &s, &w, alpha, B(s), ldb, up ? A(0, s) : A(s, 0), lda, one,
                  B(0), ldb);
        }
        diag_op();
      } else {
        diag_op();
        if (op_upper && s > 0) {
          P::gemm("N", tb, &mb, &w, &s, alpha, B(0), ldb, up ? A(0, s) : A(s, 0), lda, one,
                  B(s), ldb);
        } else if (!op_upper && after > 0) {
          P::gemm("N", tb, &mb, &w, &after, alpha, B(e), ldb, up ? A(s, e) : A(e, s), lda, one,
                  B(s), ldb);
        }
      }
    }
  };
  if (op_upper) {
    for (int64_t r = N; r > 0; r -= step) block(r - min64(step, r), r);
  } else {
    for (int64_t s = 0; s < N; s += step) block(s, min64(s + step, N));
  }
}

// B := op(A)*B, A of order m; alpha goes only to the off-diagonal products
// (the variant passes one). The columns of B go in panels of the level's
// column block; in each panel the triangle's order is cut into diagonal
// blocks of the level's row block, top-down when op(A) is upper, bottom-up
// when it is lower. Form 0 with op N and form 1 with op T or C add the
// block's unchanged rows into the rows already finished first; the other
// forms multiply the block first and then gather into it what the
// unprocessed rows contribute.
template <class P>
void left(const char* upper, const char* op_n, const char* op_t, const char* diag,
          const int64_t* m, const int64_t* n, const float* alpha, const float* a,
          const int64_t* lda, float* b, const int64_t* ldb, uint64_t level,
          const int64_t* last_level, const ctrmm_plan_level* levels) {
  static const float one[2] = {1.0f, 0.0f};
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  const ctrmm_plan_level& lv = levels[level];
  const int64_t bs = lv.row_block, cb = lv.col_block;
  const bool strip1 = lv.update_form != 0;
  const bool to_leaf =
      static_cast<int64_t>(level) == *last_level || M <= levels[*last_level].row_block;
  if (N <= 0) return;
  const bool up = *upper != 0, opn = *op_n != 0;
  const bool op_upper = up == opn;
  const char* ta = op_letter(op_n, op_t);
  auto A = [a, la](int64_t r, int64_t c) { return a + 2 * (r + c * la); };
  for (int64_t c0 = 0; c0 < N; c0 += cb) {
    const int64_t w = min64(cb, N - c0);
    auto B = [b, lb, c0](int64_t r) { return b + 2 * (r + c0 * lb); };
    auto block = [&](int64_t r, int64_t kb) {
      const int64_t below = M - r - kb, e = r + kb;
      auto diag_op = [&] {
        if (to_leaf)
          P::leaf_left(upper, op_n, op_t, diag, &kb, &w, alpha, A(r, r), lda, B(r), ldb,
                       level + 1, last_level, levels);
        else
          left<P>(upper, op_n, op_t, diag, &kb, &w, alpha, A(r, r), lda, B(r), ldb, level + 1,
                  last_level, levels);
      };
      const bool scatter = opn ? !strip1 : strip1;
      if (scatter) {
        if (op_upper && r > 0) {
          P::gemm(ta, "N", &r, &w, &kb, alpha, up ? A(0, r) : A(r, 0), lda, B(r), ldb, one, B(0),
                  ldb);
        } else if (!op_upper && below > 0) {
          P::gemm(ta, "N", &below, &w, &kb, alpha, up ? A(r, e) : A(e, r), lda, B(r), ldb, one,
                  B(e), ldb);
        }
        diag_op();
      } else {
        diag_op();
        if (op_upper && below > 0) {
          P::gemm(ta, "N", &kb, &w, &below, alpha, up ? A(r, e) : A(e, r), lda, B(e), ldb, one,
                  B(r), ldb);
        } else if (!op_upper && r > 0) {
          P::gemm(ta, "N", &kb, &w, &r, alpha, up ? A(0, r) : A(r, 0), lda, B(0), ldb, one,
                  B(r), ldb);
        }
      }
    };
    if (op_upper) {
      for (int64_t r = 0; r < M; r += bs) block(r, min64(bs, M - r));
    } else {
      for (int64_t rem = M; rem > 0; rem -= bs) {
        const int64_t kb = min64(bs, rem);
        block(rem - kb, kb);
      }
    }
  }
}

// The avx and mc3 variants (the fifteen CTRMM arguments; the string
// lengths are not read).
template <class P>
void variant(const char* side, const char* uplo, const char* transa, const char* diag,
             const int64_t* m, const int64_t* n, const float* alpha, const float* a,
             const int64_t* lda, float* b, const int64_t* ldb, int32_t, int32_t, int32_t, int32_t) {
  static const float one[2] = {1.0f, 0.0f};
  if (*n <= 0 || *m <= 0) return;
  if (alpha[0] == 0.0f && alpha[1] == 0.0f) {
    P::beta(m, n, alpha, b, ldb);  // fills B with zeros without reading it
    return;
  }
  // Letters without regard to case: bit 5 cleared.
  const auto up_case = [](const char* c) { return static_cast<char>(*c & ~0x20); };
  ctrmm_option_flags f;
  f.upper = up_case(uplo) == 'U';
  f.op_n = up_case(transa) == 'N';
  f.op_t = up_case(transa) == 'T';
  const bool left_side = up_case(side) == 'L';
  ctrmm_recursion_plan plan;
  if (left_side) {
    if (!(alpha[0] == 1.0f && alpha[1] == 0.0f)) P::beta(m, n, alpha, b, ldb);
    ctrmm_plan_fill(&plan, true, f.op_n != 0);
    const uint64_t level = ctrmm_plan_start_level(&plan, true, *m);
    P::rec_left(&f.upper, &f.op_n, &f.op_t, diag, m, n, one, a, lda, b, ldb, level, &plan.last_level,
                plan.levels);
    return;
  }
  if (*n <= 8) {
    P::right_small[kernel_index(&f.upper, &f.op_n, &f.op_t)](diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  ctrmm_plan_fill(&plan, false, f.op_n != 0);
  const uint64_t level = ctrmm_plan_start_level(&plan, false, *n);
  P::rec_right(&f.upper, &f.op_n, &f.op_t, diag, m, n, alpha, a, lda, b, ldb, level, &plan.last_level,
               plan.levels);
}

}  // namespace ctrmm_rec
QVN_TARGET_NS_END
