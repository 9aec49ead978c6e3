// The small-triangle STRSM kernels of the mc3 target (the diagonal blocks
// the recursive solvers hand to their leaves), one template per side.
//
// Right side, X*op(A) = alpha*B: rows are independent. Orders up to 8 run
// an unrolled row pass (groups of four rows in one vector per column, then
// single rows): every entry of a row is read before any is written, each
// solution takes its terms in solve order after alpha, and a non-unit
// diagonal is divided by. Orders of 9 and more run column loops over B that
// multiply by a reciprocal of the diagonal formed once per column; the
// policy fixes the order of the terms there and whether alpha comes first
// or, after the column has served the others, last.
//
// Left side, op(A)*X = B: columns are independent; they go in blocks of
// four (the block path) and then one at a time, rows solved in pairs. The
// paths differ in bits only where noted: the unit-diagonal block path of
// the upper non-transposed kernel, and the row left over after the pairs
// of the transposed kernels (four-lane sums in blocks, eight-lane alone).
// Files compiled for a CPU target only (the code lands in its namespace).
#pragma once

#include <algorithm>
#include <cstdint>

#include "blas3/s/mc3/strsm_unblocked_body.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace strsm_case {

using V4 = simd::f32x4;
using col_shape = strsm_unb::shape<V4, 8, strsm_unb::mid::none>;

// Right-side kernel policies. upper/trans name the stored triangle and op;
// general_desc: terms of the column loops in decreasing k; alpha_last: the
// column loops scale a column after it has served the others; exc_lo..
// exc_hi: orders whose single rows (unit diagonal, alpha 1) take the term
// of column n-2 first in the last column.
struct right_policy {
  bool upper, trans, general_desc, alpha_last;
  int exc_lo, exc_hi;
};

template <class T>
QVN_SIMD_INLINE T ldx(const float* p) { return strsm_unb::ld<T>(p); }

// One row group (T = V4 or float) of the unrolled paths.
template <class T>
QVN_SIMD_INLINE void right_rows(const right_policy& P, bool nonunit, bool scale, float alpha,
                                bool exc, int n, const float* a, int64_t lda, float* b,
                                int64_t ldb) {
  using namespace strsm_unb;
  // op(A)(k, j)
  auto coef = [&](int k, int j) { return P.trans ? a[j + k * lda] : a[k + j * lda]; };
  const bool fwd = P.upper != P.trans;  // op(A) upper: columns first to last
  T x[8];
  for (int j = 0; j < n; ++j) x[j] = ldx<T>(b + j * ldb);
  for (int s = 0; s < n; ++s) {
    const int j = fwd ? s : n - 1 - s;
    T t = x[j];
    if (scale) t = vmul(t, bc<T>(alpha));
    // The terms of the columns solved before j, in solve order.
    auto term = [&](int k) { t = vsub(t, vmul(bc<T>(coef(k, j)), x[k])); };
    if (exc && s == n - 1) {
      // The last column of a single row: column n-2 first.
      term(n - 2);
      for (int k = 0; k < n - 2; ++k) term(k);
    } else if (fwd) {
      for (int k = 0; k < j; ++k) term(k);
    } else {
      for (int k = n - 1; k > j; --k) term(k);
    }
    if (nonunit) t = vdiv(t, bc<T>(coef(j, j)));
    x[j] = t;
  }
  // Unit diagonal and alpha 1: the first column solved keeps its entry.
  const int skip = (!nonunit && !scale) ? (fwd ? 0 : n - 1) : -1;
  for (int j = 0; j < n; ++j)
    if (j != skip) st(b + j * ldb, x[j]);
}

template <class P>
void right_kernel(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                  const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strsm_unb;
  constexpr right_policy R = P::value;
  const int64_t N = *n;
  if (N <= 0) return;
  const int64_t M = *m;
  if (M <= 0) return;
  const bool nonunit = !(*diag == 'U' || *diag == 'u');
  const float al = *alpha;
  const bool scale = al != 1.0f;
  const int64_t LDA = *lda, LDB = *ldb;
  auto coef = [&](int64_t k, int64_t j) { return R.trans ? a[j + k * LDA] : a[k + j * LDA]; };
  auto col = [&](int64_t j) { return b + j * LDB; };
  const bool fwd = R.upper != R.trans;
  if (N <= 8) {
    if (!nonunit && !scale && N == 1) return;
    const int nn = static_cast<int>(N);
    const bool exc = !nonunit && !scale && nn >= R.exc_lo && nn <= R.exc_hi;
    int64_t i = 0;
    for (; i + 4 <= M; i += 4) right_rows<V4>(R, nonunit, scale, al, false, nn, a, LDA, b + i, LDB);
    for (; i < M; ++i) right_rows<float>(R, nonunit, scale, al, exc, nn, a, LDA, b + i, LDB);
    return;
  }
  if (!R.alpha_last) {
    // Left-looking: column j takes every solved column, then its reciprocal.
    for (int64_t s = 0; s < N; ++s) {
      const int64_t j = fwd ? s : N - 1 - s;
      float* bj = col(j);
      if (scale) strsm_unb::scale<col_shape>(M, al, bj);
      const int64_t lo = fwd ? 0 : j + 1, hi = fwd ? j : N;
      if (R.general_desc) {
        for (int64_t k = hi - 1; k >= lo; --k) axpy<col_shape>(M, coef(k, j), col(k), bj);
      } else {
        for (int64_t k = lo; k < hi; ++k) axpy<col_shape>(M, coef(k, j), col(k), bj);
      }
      if (nonunit) strsm_unb::scale<col_shape>(M, 1.0f / coef(j, j), bj);
    }
  } else {
    // Right-looking on unscaled values: a solved column updates the open
    // ones (two at a time), then takes alpha.
    for (int64_t s = 0; s < N; ++s) {
      const int64_t k = fwd ? s : N - 1 - s;
      float* bk = col(k);
      if (nonunit) strsm_unb::scale<col_shape>(M, 1.0f / coef(k, k), bk);
      const int64_t lo = fwd ? k + 1 : 0, hi = fwd ? N : k;
      int64_t j = lo;
      for (; j + 2 <= hi; j += 2) axpy2<col_shape>(M, coef(k, j), coef(k, j + 1), bk, col(j), col(j + 1));
      if (j < hi) axpy<col_shape>(M, coef(k, j), bk, col(j));
      if (scale) strsm_unb::scale<col_shape>(M, al, bk);
    }
  }
}

// ---- left side ------------------------------------------------------------

// b minus the c terms x[k]*y[k], k rising: groups of four into one 4-lane
// accumulator (lane 0 starts at b), combined (l0 + l2) + (l1 + l3).
QVN_SIMD_INLINE float dot4_minus(float t, const float* x, const float* y, int64_t c) {
  int64_t k = 0;
  if (c >= 4) {
    float first[4] = {t, 0.0f, 0.0f, 0.0f};
    V4 s = simd::loadu<V4>(first);
    const int64_t groups = c / 4;
    for (int64_t g = 0; g < groups; ++g)
      s = simd::sub(s, simd::mul(simd::loadu<V4>(x + 4 * g), simd::loadu<V4>(y + 4 * g)));
    float l[4];
    simd::to_lanes(l, s);
    t = (l[0] + l[2]) + (l[1] + l[3]);
    k = groups * 4;
  }
  for (; k < c; ++k) t = t - x[k] * y[k];
  return t;
}

// One column of the non-transposed kernels.
template <bool Upper>
void left_n_column(bool nonunit, bool block, int64_t m, const float* a, int64_t lda, float* x) {
  using namespace strsm_unb;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto solve_row = [&](int64_t r) {
    if (nonunit) x[r] = x[r] / A(r, r);
  };
  if (!block) {
    for (int64_t s = 0; s < m; ++s) {
      const int64_t p = Upper ? m - 1 - s : s;
      solve_row(p);
      if (Upper) axpy<col_shape>(p, x[p], a + p * lda, x);
      else axpy<col_shape>(m - 1 - p, x[p], a + (p + 1) + p * lda, x + p + 1);
    }
    return;
  }
  const int64_t pairs = m / 2;
  for (int64_t t = 0; t < pairs; ++t) {
    const int64_t p = Upper ? m - 1 - 2 * t : 2 * t, q = Upper ? p - 1 : p + 1;
    solve_row(p);
    x[q] = x[q] - x[p] * A(q, p);
    solve_row(q);
    if (Upper) {
      // Rows 0 .. q-1; with a unit diagonal the rows of whole groups of
      // four take the term of q first.
      const int64_t v = nonunit ? 0 : (q / 4) * 4;
      axpy<col_shape>(v, x[q], a + q * lda, x);
      axpy<col_shape>(v, x[p], a + p * lda, x);
      axpy<col_shape>(q - v, x[p], a + v + p * lda, x + v);
      axpy<col_shape>(q - v, x[q], a + v + q * lda, x + v);
    } else {
      axpy<col_shape>(m - 1 - q, x[p], a + (q + 1) + p * lda, x + q + 1);
      axpy<col_shape>(m - 1 - q, x[q], a + (q + 1) + q * lda, x + q + 1);
    }
  }
  if (m % 2 != 0) solve_row(Upper ? 0 : m - 1);
}

// One column of the transposed kernels.
template <bool Upper>
void left_t_column(bool nonunit, bool block, int64_t m, const float* a, int64_t lda, float* x) {
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  const int64_t pairs = m / 2;
  for (int64_t t = 0; t < pairs; ++t) {
    const int64_t p = Upper ? 2 * t : m - 1 - 2 * t, q = Upper ? p + 1 : p - 1;
    // The rows solved before the pair, ascending.
    const int64_t s0 = Upper ? 0 : p + 1, c = Upper ? p : m - 1 - p;
    float ap = dot4_minus(x[p], a + s0 + p * lda, x + s0, c);
    float aq = dot4_minus(x[q], a + s0 + q * lda, x + s0, c);
    if (nonunit) ap = ap / A(p, p);
    x[p] = ap;
    aq = aq - A(p, q) * ap;
    if (nonunit) aq = aq / A(q, q);
    x[q] = aq;
  }
  if (m % 2 != 0) {
    const int64_t r = Upper ? m - 1 : 0, s0 = Upper ? 0 : 1;
    float v = block ? dot4_minus(x[r], a + s0 + r * lda, x + s0, m - 1)
                    : strsm_unb::dot_minus<V4>(x[r], a + s0 + r * lda, x + s0, m - 1);
    if (nonunit) v = v / A(r, r);
    x[r] = v;
  }
}

template <bool Upper, bool Trans>
void left_kernel(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                 const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  (void)alpha;  // the result is that of alpha 1
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool nonunit = !(*diag == 'U' || *diag == 'u');
  const int64_t LDA = *lda, LDB = *ldb, blocked = N / 4 * 4;
  for (int64_t j = 0; j < N; ++j) {
    if (Trans) left_t_column<Upper>(nonunit, j < blocked, M, a, LDA, b + j * LDB);
    else left_n_column<Upper>(nonunit, j < blocked, M, a, LDA, b + j * LDB);
  }
}

}  // namespace strsm_case
QVN_TARGET_NS_END
