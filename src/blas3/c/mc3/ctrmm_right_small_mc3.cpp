// B := alpha*B*op(A) for a triangle of small order n on the mc3 target,
// one kernel per stored triangle and op, all from one template.
//
// New column j is the sum over the columns k on op(A)'s side of the
// diagonal (k <= j when op(A) is upper, k >= j when it is lower) of
// c(k, j)*B(:, k), added in ascending k; c is op(A) with alpha folded in
// (alpha*op(A)(k, j)) unless alpha is one. With a unit diagonal the term
// of column j itself is alpha*B(:, j), or B(:, j) when alpha is one; then
// the column with no other term is left as it is. All coefficients are
// formed once, before the rows, so each row step only loads, multiplies,
// adds and stores; a row's values are all loaded before any is written,
// which makes the update in place. Orders 2 to 8 are compile-time
// instances of one path per shape of op(A) (the kernels that share it
// differ only in how the coefficients are read); order 1 and the unit order-2 alpha-one case go to
// the level-1 routines; a larger order (no caller passes one) runs column
// by column with the same sums.
#include "blas1/level1.h"
#include "blas1/level1_entry.h"
#include "blas3/c/ctrmm_plan.h"
#include "blas3/c/mc3/ctrmm_sse3_ops.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ctrmm_right_small_impl {
namespace {

using namespace ctrmm_sse3;

const int64_t inc_one = 1;

enum op_kind { op_N, op_T, op_C };
// Diagonal term: coefficient, alpha, or the value itself.
enum diag_kind { d_coef, d_alpha, d_same };

// The shape of op(A): which side of the diagonal holds its terms. The six
// kernels share the row steps of their shape; how A is read (transposed,
// conjugated) only matters while the coefficients are formed.
template <bool OpUpper>
struct tri {
  static constexpr bool op_upper = OpUpper;
  static bool in(int64_t k, int64_t j) { return op_upper ? k <= j : k >= j; }
  // The column whose only term is its own (kept as is for a unit diagonal
  // and alpha one).
  static int64_t lone(int64_t n) { return op_upper ? 0 : n - 1; }
};

// op(A)(k, j) as stored: a[2*(k*rs + j*cs)], its imaginary part's sign bit
// flipped by cj for op C (the conjugate's bits).
struct opa {
  int64_t rs, cs;
  uint32_t cj;
  opa(bool notrans, bool conj_, int64_t lda)
      : rs(notrans ? 1 : lda), cs(notrans ? lda : 1), cj(conj_ ? 0x80000000u : 0u) {}
  cx at(const float* a, int64_t k, int64_t j) const {
    cx v = ld(a + 2 * (k * rs + j * cs));
    uint32_t u;
    __builtin_memcpy(&u, &v.im, 4);
    u ^= cj;
    __builtin_memcpy(&v.im, &u, 4);
    return v;
  }
};

// One step of rows, `R` complex rows per vector (1 or 2).
template <int N, class T, int D, bool Two>
inline void step(float* b, int64_t ldb, const bc (&c)[N][N], const bc& al) {
  f32x4 x[N];
#pragma GCC unroll 8
  for (int k = 0; k < N; ++k) x[k] = Two ? ld2(b + 2 * k * ldb) : ld1(b + 2 * k * ldb);
  // Every load is done above; each result is stored as soon as it is
  // formed, in ascending column order.
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) {
    if (D == d_same && j == T::lone(N)) continue;
    bool first = true;
    f32x4 s = x[0];
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k) {
      if (!T::in(k, j)) continue;
      const f32x4 t = k != j ? cmul(x[k], c[k][j]) : D == d_coef ? cmul(x[k], c[k][j])
                                                  : D == d_alpha ? cmul(x[k], al)
                                                                 : x[k];
      s = first ? t : vadd(s, t);
      first = false;
    }
    if (Two)
      st2(b + 2 * j * ldb, s);
    else
      st1(b + 2 * j * ldb, s);
  }
}

template <int N, class T, int D>
void unrolled(opa A, const float* alpha, bool al_one, const float* a, float* b, int64_t m,
              int64_t ldb) {
  bc c[N][N] = {};  // entries outside the triangle stay unread
  const cx al = ld(alpha);
  for (int j = 0; j < N; ++j)
    for (int k = 0; k < N; ++k) {
      if (!T::in(k, j) || (k == j && D != d_coef)) continue;
      const cx v = A.at(a, k, j);
      c[k][j] = broadcast(al_one ? v : mul(al, v));
    }
  const bc alb = broadcast(al);
  if (m <= 0) return;
  const int64_t group = N == 2 ? 4 : 2;
  int64_t i = 0;
  for (; i + group <= m; i += group) {
    // Order 2 takes four rows a step, as two vectors per column.
    step<N, T, D, true>(b + 2 * i, ldb, c, alb);
    if (group == 4) step<N, T, D, true>(b + 2 * (i + 2), ldb, c, alb);
  }
  for (; i < m; ++i) step<N, T, D, false>(b + 2 * i, ldb, c, alb);
}

template <int N, class T>
void by_diag(opa A, bool nonunit, const float* alpha, const float* a, float* b, int64_t m,
             int64_t ldb) {
  const bool al_one = is_one(alpha);
  if (nonunit)
    unrolled<N, T, d_coef>(A, alpha, al_one, a, b, m, ldb);
  else if (al_one)
    unrolled<N, T, d_same>(A, alpha, al_one, a, b, m, ldb);
  else
    unrolled<N, T, d_alpha>(A, alpha, al_one, a, b, m, ldb);
}

// Orders above 8: one column at a time, in the order that leaves the
// inputs of the columns still to come unchanged; the same sums per element.
template <class T>
void any_order(opa A, bool nonunit, const float* alpha, const float* a, float* b, int64_t m,
               int64_t n, int64_t ldb) {
  const bool al_one = is_one(alpha);
  const cx al = ld(alpha);
  for (int64_t q = 0; q < n; ++q) {
    const int64_t j = T::op_upper ? n - 1 - q : q;
    if (!nonunit && al_one && j == T::lone(n)) continue;
    for (int64_t i = 0; i < m; ++i) {
      bool first = true;
      f32x4 s{};
      for (int64_t k = 0; k < n; ++k) {
        if (!T::in(k, j)) continue;
        const f32x4 x = ld1(b + 2 * (i + k * ldb));
        f32x4 t;
        if (k != j || nonunit) {
          const cx v = A.at(a, k, j);
          t = cmul(x, broadcast(al_one ? v : mul(al, v)));
        } else {
          t = al_one ? x : cmul(x, broadcast(al));
        }
        s = first ? t : vadd(s, t);
        first = false;
      }
      st1(b + 2 * (i + j * ldb), s);
    }
  }
}

template <bool OpUpper>
void right_small(opa A, const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                 const float* a, float* b, const int64_t* ldb) {
  using T = tri<OpUpper>;
  const int64_t N = *n;
  if (N <= 0) return;
  const bool nonunit = *diag == 'N' || *diag == 'n';
  const bool al_one = is_one(alpha);
  const int64_t lb = *ldb;
  if (N == 1) {
    // Copies of the multiplier, never the caller's alpha.
    if (nonunit) {
      const cx v = A.at(a, 0, 0);
      const cx s = al_one ? v : mul(ld(alpha), v);
      const float sv[2] = {s.re, s.im};
      cscal_mc3(m, sv, b, &inc_one);
    } else if (!al_one) {
      const float sv[2] = {alpha[0], alpha[1]};
      cscal_mc3(m, sv, b, &inc_one);
    }
    return;
  }
  if (N == 2 && !nonunit && al_one) {
    // The column that has a second term gains it; the other stays.
    const int64_t to = T::op_upper ? 1 : 0, from = 1 - to;
    const cx v = A.at(a, from, to);
    const float cv[2] = {v.re, v.im};
    caxpy_front(m, cv, b + 2 * from * lb, &inc_one, b + 2 * to * lb, &inc_one);
    return;
  }
  const int64_t M = *m;
  switch (N) {
    case 2: return by_diag<2, T>(A, nonunit, alpha, a, b, M, lb);
    case 3: return by_diag<3, T>(A, nonunit, alpha, a, b, M, lb);
    case 4: return by_diag<4, T>(A, nonunit, alpha, a, b, M, lb);
    case 5: return by_diag<5, T>(A, nonunit, alpha, a, b, M, lb);
    case 6: return by_diag<6, T>(A, nonunit, alpha, a, b, M, lb);
    case 7: return by_diag<7, T>(A, nonunit, alpha, a, b, M, lb);
    case 8: return by_diag<8, T>(A, nonunit, alpha, a, b, M, lb);
    default: return any_order<T>(A, nonunit, alpha, a, b, M, N, lb);
  }
}

// op(A) is upper for an upper triangle with op N and for a lower one
// transposed.
template <bool Up, int Op>
void right_small(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                 const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  right_small<Up == (Op == op_N)>(opa(Op == op_N, Op == op_C, *lda), diag, m, n, alpha, a, b, ldb);
}

}  // namespace
}  // namespace ctrmm_right_small_impl

void ctrmm_right_small_upper_n_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                   const float* alpha, const float* a, const int64_t* lda,
                                   float* b, const int64_t* ldb) {
  using namespace ctrmm_right_small_impl;
  right_small<true, op_N>(diag, m, n, alpha, a, lda, b, ldb);
}
void ctrmm_right_small_lower_n_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                   const float* alpha, const float* a, const int64_t* lda,
                                   float* b, const int64_t* ldb) {
  using namespace ctrmm_right_small_impl;
  right_small<false, op_N>(diag, m, n, alpha, a, lda, b, ldb);
}
void ctrmm_right_small_upper_t_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                   const float* alpha, const float* a, const int64_t* lda,
                                   float* b, const int64_t* ldb) {
  using namespace ctrmm_right_small_impl;
  right_small<true, op_T>(diag, m, n, alpha, a, lda, b, ldb);
}
void ctrmm_right_small_lower_t_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                   const float* alpha, const float* a, const int64_t* lda,
                                   float* b, const int64_t* ldb) {
  using namespace ctrmm_right_small_impl;
  right_small<false, op_T>(diag, m, n, alpha, a, lda, b, ldb);
}
void ctrmm_right_small_upper_c_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                   const float* alpha, const float* a, const int64_t* lda,
                                   float* b, const int64_t* ldb) {
  using namespace ctrmm_right_small_impl;
  right_small<true, op_C>(diag, m, n, alpha, a, lda, b, ldb);
}
void ctrmm_right_small_lower_c_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                   const float* alpha, const float* a, const int64_t* lda,
                                   float* b, const int64_t* ldb) {
  using namespace ctrmm_right_small_impl;
  right_small<false, op_C>(diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
