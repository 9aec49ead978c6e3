// The CTRSM case kernels of the def target and the reproducible mode: one
// diagonal block of at most 32 along the triangle (the layers never pass
// more; the reciprocal table holds k_recip_table, and the entries hand a
// larger non-unit triangle to the plain solver), alpha already applied. Each kernel
// forms the reciprocals of the diagonal once per call, in double precision,
// and then only multiplies, adds and subtracts in single precision.
//
// Two families:
//   left   one column of B at a time, rows solved in steps of four, two and
//          one; a step first forms the dot products of its rows with the
//          solved run, then resolves its own small triangle. The op-N
//          kernels read a row of A per product, the op-T/C kernel a column.
//   right  four rows (then single rows) swept across the columns of the
//          block; op N reads column j of A, op T/C row j.
// The Def parameter selects the def split of the dot products: a peel to
// the 16-byte grid of the stream the kernel aligns on, and single passes
// for short sums; the reproducible split depends on the counts alone.
#pragma once

#include <cstdint>

#include "blas3/c/ctrsm_arith.h"

QVN_TARGET_NS_BEGIN
namespace ctrsm_body {

inline bool is_letter(const char* p, char up) { return *p == up || *p == up + ('a' - 'A'); }

// The reciprocals of the diagonal a kernel keeps on its stack, and the unit
// alpha of a triangle handed to the plain solver (alpha is already applied).
constexpr int64_t k_recip_table = 128;
constexpr float k_one[2] = {1.0f, 0.0f};

// Left kernels. bottom: substitution from the last row up (left op N with
// an upper block, left op T/C with a lower one). cols: the coefficients of
// row u are column u of A (op T/C), conjugated when cj.
template <bool Def>
void left_kernel(bool bottom, bool cols, bool cj, bool nonunit, const int64_t* m,
                 const int64_t* n, const float* a, const int64_t* lda, float* b,
                 const int64_t* ldb) {
  using namespace ctrsm_ar;
  const int64_t M = *m, la = *lda, lb = *ldb;
  cx r[k_recip_table];
  auto Ap = [&](int64_t i, int64_t j) { return a + 2 * (i + j * la); };
  auto coef = [&](int64_t u, int64_t t) {
    if (!cols) return ld(Ap(u, t));
    return cj ? conj(ld(Ap(t, u))) : ld(Ap(t, u));
  };
  if (nonunit)
    for (int64_t k = 0; k < M; ++k) r[k] = recip(coef(k, k));
  const int64_t N = *n;
  if (N <= 0) return;
  const int64_t q = M / 4, s = M % 4;
  for (int64_t j = 0; j < N; ++j) {
    float* const bj = b + 2 * j * lb;
    auto X = [&](int64_t t) { return ld(bj + 2 * t); };
    // One step: rows u[0..cnt) in solve order, solved run [t0, t0 + k).
    auto step = [&](const int64_t* u, int cnt, int64_t t0, int64_t k, split sp_cbwr) {
      int64_t vmax = u[0];
      for (int c = 1; c < cnt; ++c) vmax = u[c] > vmax ? u[c] : vmax;
      split sp = sp_cbwr;
      if (Def) {
        sp.strict = true;
        sp.peel = peel_of(cols ? Ap(t0, vmax) : bj + 2 * t0);
      }
      cx S[4];
      for (int c = 0; c < cnt; ++c)
        S[c] = dot<false>(k, cx{0.0f, 0.0f}, sp,
                          [&](int64_t i) { return mul(coef(u[c], t0 + i), X(t0 + i)); });
      cx x[4];
      auto p = [&](int c, int e) { return mul(coef(u[c], u[e]), x[e]); };
      auto fin = [&](cx v, int c) { return nonunit ? mul(v, r[u[c]]) : v; };
      const bool pair = cnt == 2;
      for (int c = 0; c < cnt; ++c) {
        const cx bv = X(u[c]);
        cx v;
        if (c == 0) {
          v = sub(bv, S[0]);
        } else if (c == 1) {
          v = nonunit && (bottom || pair) ? sub(sub(bv, p(1, 0)), S[1]) : sub(bv, add(p(1, 0), S[1]));
        } else if (c == 2) {
          const cx inner = add(p(2, 0), S[2]);
          v = nonunit && bottom ? sub(sub(bv, p(2, 1)), inner) : sub(bv, add(p(2, 1), inner));
        } else {
          const cx inner = add(p(3, 1), add(p(3, 0), S[3]));
          v = nonunit ? sub(sub(bv, p(3, 2)), inner) : sub(bv, add(p(3, 2), inner));
        }
        x[c] = fin(v, c);
        st(bj + 2 * u[c], x[c]);
      }
    };
    const split w2 = {2, false, false, 0}, w4 = {4, false, false, 0}, w8 = {8, true, false, 0};
    if (bottom) {
      for (int64_t g = 0; g < q; ++g) {
        const int64_t hi = M - 1 - 4 * g;
        const int64_t u[4] = {hi, hi - 1, hi - 2, hi - 3};
        step(u, 4, hi + 1, M - 1 - hi, w2);
      }
      if (s >= 2) {
        const int64_t u[2] = {s - 1, s - 2};
        step(u, 2, s, M - s, w4);
      }
      if (s & 1) {
        const int64_t u[1] = {0};
        step(u, 1, 1, M - 1, w8);
      }
    } else {
      for (int64_t g = 0; g < q; ++g) {
        const int64_t u[4] = {4 * g, 4 * g + 1, 4 * g + 2, 4 * g + 3};
        step(u, 4, 0, 4 * g, w2);
      }
      if (s >= 2) {
        const int64_t u[2] = {4 * q, 4 * q + 1};
        step(u, 2, 0, 4 * q, w4);
      }
      if (s & 1) {
        const int64_t u[1] = {M - 1};
        step(u, 1, 0, M - 1, w8);
      }
    }
  }
}

// Right kernels. rows_of_a: the coefficients of column j are row j of A
// (op T/C), conjugated when cj; otherwise column j (op N). forward: columns
// solved from the first (op N upper, op T/C lower).
template <bool Def>
void right_kernel(bool rows_of_a, bool forward, bool cj, bool nonunit, const int64_t* m,
                  const int64_t* n, const float* a, const int64_t* lda, float* b,
                  const int64_t* ldb) {
  using namespace ctrsm_ar;
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  if (N == 0) return;
  if (!rows_of_a && M == 0) return;
  auto Ap = [&](int64_t i, int64_t j) { return a + 2 * (i + j * la); };
  // Coefficient of x(., k) in the equation of column j.
  auto coef = [&](int64_t j, int64_t k) {
    if (!rows_of_a) return ld(Ap(k, j));
    return cj ? conj(ld(Ap(j, k))) : ld(Ap(j, k));
  };
  cx r[k_recip_table];
  if (nonunit)
    for (int64_t j = 0; j < N; ++j) r[j] = recip(coef(j, j));
  if (M <= 0) return;
  // Rows are independent; which of them are group rows matters, since group
  // and single rows split their sums differently. A forward sweep takes the
  // groups from the top and leaves the last M mod 4 rows single; a backward
  // sweep mirrors that.
  const int64_t q = M / 4, s = M % 4;
  const bool groups_top = forward;
  auto solve_row = [&](int64_t i, split sp, bool seq, bool from_term0) {
    float* const bi = b + 2 * i;
    for (int64_t c = 0; c < N; ++c) {
      const int64_t j = forward ? c : N - 1 - c;
      const int64_t k0 = forward ? 0 : j + 1, cnt = forward ? j : N - 1 - j;
      auto term = [&](int64_t t) { return mul(ld(bi + 2 * (k0 + t) * lb), coef(j, k0 + t)); };
      cx S;
      if (seq) {
        split one_by_one = {2, false, true, -1};
        if (from_term0 && cnt > 0) {
          S = term(0);
          for (int64_t t = 1; t < cnt; ++t) S = add(S, term(t));
        } else {
          S = dot<false>(cnt, cx{0.0f, 0.0f}, one_by_one, term);
        }
      } else {
        split use = sp;
        if (Def && !rows_of_a) {
          use.strict = true;
          use.peel = cnt > 0 ? peel_of(Ap(k0, j)) : 0;
        }
        S = dot<false>(cnt, cx{0.0f, 0.0f}, use, term);
      }
      cx v = sub(ld(bi + 2 * j * lb), S);
      if (nonunit) v = mul(v, r[j]);
      st(bi + 2 * j * lb, v);
    }
  };
  const split grp = {2, false, false, 0};
  const split single = nonunit ? split{4, false, false, 0} : split{8, true, false, 0};
  const bool short_seq = rows_of_a ? (N >= 3 && N <= 5) : N <= 5;
  const int64_t g0 = groups_top ? 0 : s;
  const int64_t s0 = groups_top ? 4 * q : 0;
  for (int64_t i = g0; i < g0 + 4 * q; ++i) solve_row(i, grp, false, false);
  for (int64_t i = s0; i < s0 + s; ++i) solve_row(i, single, short_seq, rows_of_a);
}

}  // namespace ctrsm_body
QVN_TARGET_NS_END
