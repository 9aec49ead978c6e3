// The right-side diagonal-block kernels of the mc CTRSM: X*op(A) = alpha*B
// in place, for the six cases of triangle and op, one template.
//
// Orders 1 to 8 (1 to 4 for op C) are compile-time instances of one row
// solve: the triangle is read once into splats (and, off the unit diagonal,
// divisors widened to double), then every row of B is loaded, solved in
// registers in the order of the substitution and stored, two rows per
// register after at most one peeled row, the rest one at a time. alpha
// multiplies each element as it is loaded, unless it is exactly 1 + 0i: then
// nothing is multiplied, and with a unit diagonal the column solved first,
// which is its own solution, is not rewritten. Each quotient is formed in
// double.
//
// Larger orders of op T and op C run a column loop instead: each finished
// column is multiplied by the single-precision reciprocal of its diagonal
// element, pushed into the columns still to solve, and only then scaled by
// alpha. Larger orders of op N keep the row solve, reading its solved
// columns back from B.
//
// The kernels whose substitution runs first column to last (op(A) upper:
// upper N, lower T, lower C) subtract, in their unit-diagonal unscaled
// one-row step, the last column's term of the column just before it first,
// then the others in order (orders 4 to 8 of upper N, order 4 of the
// others). Rows taken two at a time keep the plain order, so that column
// can differ in its last bits between rows; the rows each step takes follow
// from m and the address of B's last column alone.
#include <cstdint>

#include "blas3/c/mc/ctrsm_mc.h"
#include "blas3/c/mc/ctrsm_sse3_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ctrsm_case_right_impl {
namespace {

using namespace ctrsm_sse3;

enum class op_kind { n, t, c };

template <bool Upper, op_kind Op>
struct right_case {
  static constexpr op_kind op = Op;
  // op(A) upper: the columns of X are found first to last.
  static constexpr bool forward = Upper == (Op == op_kind::n);
  // Orders solved row by row; above, op T and op C take the column loop.
  static constexpr int written = Op == op_kind::c ? 4 : 8;
  // Orders whose unit unscaled one-row step moves the last column's
  // nearest term to the front.
  static constexpr bool front_term(int order) {
    if (!forward) return false;
    return Op == op_kind::n ? order >= 4 : order == 4;
  }
  // Column of B solved at position s of the substitution.
  static int64_t col(int64_t s, int64_t n) { return forward ? s : n - 1 - s; }
  // The factor of x_k in the equation of column j, as stored, conjugated
  // for op C.
  static void coef(const float* a, int64_t lda, int64_t j, int64_t k, float* re, float* im) {
    const float* p = Op == op_kind::n ? a + 2 * (k + j * lda) : a + 2 * (j + k * lda);
    *re = p[0];
    *im = Op == op_kind::c ? -p[1] : p[1];
  }
};

// The held triangle of order NC in substitution order: c[s][u] is the
// factor of the solution at position u in the equation at position s.
template <int NC>
struct held {
  splat c[NC][NC];
  ddiv d[NC];
  splat alpha;
};

template <class P, int NC, bool Unit, bool Scaled, int R, bool Front>
inline void row_step(const held<NC>& h, float* b, int64_t ldb) {
  __m128 x[NC];
#pragma GCC unroll 8
  for (int s = 0; s < NC; ++s) {
    const __m128 v = load<R>(b + 2 * P::col(s, NC) * ldb);
    x[s] = Scaled ? cmul(h.alpha, v) : v;
  }
#pragma GCC unroll 8
  for (int s = 0; s < NC; ++s) {
    __m128 t = x[s];
    if (Front && s == NC - 1) {
      t = csub(t, h.c[s][s - 1], x[s - 1]);
#pragma GCC unroll 8
      for (int u = 0; u < s - 1; ++u) t = csub(t, h.c[s][u], x[u]);
    } else {
#pragma GCC unroll 8
      for (int u = 0; u < s; ++u) t = csub(t, h.c[s][u], x[u]);
    }
    if (!Unit) t = cdiv<R>(t, h.d[s]);
    x[s] = t;
  }
#pragma GCC unroll 8
  for (int s = Unit && !Scaled ? 1 : 0; s < NC; ++s) store<R>(b + 2 * P::col(s, NC) * ldb, x[s]);
}

template <class P, int NC, bool Unit, bool Scaled>
void order_rows(const held<NC>& h, int64_t m, float* b, int64_t ldb) {
  constexpr bool front = Unit && !Scaled && P::front_term(NC);
  row_split(
      m, b + 2 * (NC - 1) * ldb,
      [&](int64_t i) { row_step<P, NC, Unit, Scaled, 1, front>(h, b + 2 * i, ldb); },
      [&](int64_t i) { row_step<P, NC, Unit, Scaled, 2, false>(h, b + 2 * i, ldb); });
}

template <class P, int NC>
void order_solve(bool unit, const int64_t* m, const float* alpha, const float* a, int64_t lda,
                 float* b, int64_t ldb) {
  held<NC> h;
  for (int s = 0; s < NC; ++s) {
    const int64_t j = P::col(s, NC);
    for (int u = 0; u < s; ++u) {
      float re, im;
      P::coef(a, lda, j, P::col(u, NC), &re, &im);
      h.c[s][u] = make_splat(re, im);
    }
    if (!unit) {
      float re, im;
      P::coef(a, lda, j, j, &re, &im);
      h.d[s] = make_ddiv(re, im);
    }
  }
  const bool one = alpha[0] == 1.0f && alpha[1] == 0.0f;
  if (unit && one && NC == 1) return;
  h.alpha = make_splat(alpha[0], alpha[1]);
  const int64_t M = *m;
  if (M <= 0) return;
  if (unit) {
    if (one) order_rows<P, NC, true, false>(h, M, b, ldb);
    else order_rows<P, NC, true, true>(h, M, b, ldb);
  } else {
    if (one) order_rows<P, NC, false, false>(h, M, b, ldb);
    else order_rows<P, NC, false, true>(h, M, b, ldb);
  }
}

// Op N above order 8: the row solve of any order, the solved columns read
// back from B and the factors from A.
template <class P, int R>
void row_any(bool unit, bool scaled, const splat& al, int64_t n, const float* a, int64_t lda,
             float* b, int64_t ldb) {
  for (int64_t s = 0; s < n; ++s) {
    const int64_t j = P::col(s, n);
    __m128 t = load<R>(b + 2 * j * ldb);
    if (scaled) t = cmul(al, t);
    for (int64_t u = 0; u < s; ++u) {
      const int64_t k = P::col(u, n);
      float re, im;
      P::coef(a, lda, j, k, &re, &im);
      t = csub(t, make_splat(re, im), load<R>(b + 2 * k * ldb));
    }
    if (!unit) {
      float re, im;
      P::coef(a, lda, j, j, &re, &im);
      t = cdiv<R>(t, make_ddiv(re, im));
    }
    if (!(unit && !scaled && s == 0)) store<R>(b + 2 * j * ldb, t);
  }
}

// Op T and op C above their written orders: right-looking, reciprocal in
// single, alpha after the column has served every later one.
template <class P>
void column_loop(bool unit, const float* alpha, int64_t m, int64_t n, const float* a,
                 int64_t lda, float* b, int64_t ldb) {
  const bool one = alpha[0] == 1.0f && alpha[1] == 0.0f;
  const splat al = make_splat(alpha[0], alpha[1]);
  if (m <= 0) return;
  for (int64_t s = 0; s < n; ++s) {
    const int64_t k = P::col(s, n);
    float* bk = b + 2 * k * ldb;
    if (!unit) {
      float re, im;
      P::coef(a, lda, k, k, &re, &im);
      col_scale(bk, m, recip(re, im));
    }
    for (int64_t u = s + 1; u < n; ++u) {
      const int64_t j = P::col(u, n);
      float re, im;
      P::coef(a, lda, j, k, &re, &im);
      col_update(b + 2 * j * ldb, bk, m, make_splat(re, im));
    }
    if (!one) col_scale(bk, m, al);
  }
}

template <class P>
void case_right(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t N = *n;
  if (N == 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  if (N < 0) return;
  const int64_t LDA = *lda, LDB = *ldb;
  if (N > P::written) {
    if constexpr (P::op == op_kind::n) {
      const bool scaled = !(alpha[0] == 1.0f && alpha[1] == 0.0f);
      const splat al = make_splat(alpha[0], alpha[1]);
      const int64_t M = *m;
      row_split(
          M, b + 2 * (N - 1) * LDB,
          [&](int64_t i) { row_any<P, 1>(unit, scaled, al, N, a, LDA, b + 2 * i, LDB); },
          [&](int64_t i) { row_any<P, 2>(unit, scaled, al, N, a, LDA, b + 2 * i, LDB); });
    } else {
      column_loop<P>(unit, alpha, *m, N, a, LDA, b, LDB);
    }
    return;
  }
  switch (N) {
    case 1: return order_solve<P, 1>(unit, m, alpha, a, LDA, b, LDB);
    case 2: return order_solve<P, 2>(unit, m, alpha, a, LDA, b, LDB);
    case 3: return order_solve<P, 3>(unit, m, alpha, a, LDA, b, LDB);
    case 4: return order_solve<P, 4>(unit, m, alpha, a, LDA, b, LDB);
  }
  if constexpr (P::written == 8) {
    switch (N) {
      case 5: return order_solve<P, 5>(unit, m, alpha, a, LDA, b, LDB);
      case 6: return order_solve<P, 6>(unit, m, alpha, a, LDA, b, LDB);
      case 7: return order_solve<P, 7>(unit, m, alpha, a, LDA, b, LDB);
      case 8: return order_solve<P, 8>(unit, m, alpha, a, LDA, b, LDB);
    }
  }
}

}  // namespace
}  // namespace ctrsm_case_right_impl

#define QVN_CTRSM_CASE_RIGHT(name, upper, op)                                         \
  void name(const char* diag, const int64_t* m, const int64_t* n, const float* alpha, \
            const float* a, const int64_t* lda, float* b, const int64_t* ldb) {       \
    using ctrsm_case_right_impl::case_right;                                          \
    using ctrsm_case_right_impl::right_case;                                          \
    case_right<right_case<upper, op>>(diag, m, n, alpha, a, lda, b, ldb);             \
  }
QVN_CTRSM_CASE_RIGHT(ctrsm_case_right_upper_n_mc, true, ctrsm_case_right_impl::op_kind::n)
QVN_CTRSM_CASE_RIGHT(ctrsm_case_right_lower_n_mc, false, ctrsm_case_right_impl::op_kind::n)
QVN_CTRSM_CASE_RIGHT(ctrsm_case_right_upper_t_mc, true, ctrsm_case_right_impl::op_kind::t)
QVN_CTRSM_CASE_RIGHT(ctrsm_case_right_lower_t_mc, false, ctrsm_case_right_impl::op_kind::t)
QVN_CTRSM_CASE_RIGHT(ctrsm_case_right_upper_c_mc, true, ctrsm_case_right_impl::op_kind::c)
QVN_CTRSM_CASE_RIGHT(ctrsm_case_right_lower_c_mc, false, ctrsm_case_right_impl::op_kind::c)
#undef QVN_CTRSM_CASE_RIGHT

QVN_TARGET_NS_END
