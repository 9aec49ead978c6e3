// The right-side small-order CTRMM kernels of the mc target: B := alpha*B*
// op(A) in place for a triangle of order 1 to 8, one template over the
// stored triangle and the op, one straight-line body per order.
//
// Output (i, j) is the sum, in ascending k, of coefficient(k, j)*b(i, k) over
// the k that op(A) couples to column j (k <= j when op(A) is upper, k >= j
// when it is lower), every partial sum rounded. A coefficient is op(A)(k, j)
// as read (conjugated by the sign bit for op C) under a unit alpha, else
// alpha*op(A)(k, j); all of them are formed once, before B is touched. With
// a unit diagonal the diagonal term is b(i, j) itself under a unit alpha
// (and the column whose only term it is is not stored), alpha*b(i, j)
// otherwise. Order 1, and order 2 with a unit diagonal under a unit alpha,
// go to the level-1 routines.
//
// A row depends only on its own input values, so the rows go two at a time
// (four for order 2) in vectors after at most one row peeled to put the
// anchor column on a 16-byte boundary, and the rest alone through the same
// instructions: no result depends on m, ldb or where B lies.
#include <cstdint>

#include "blas1/level1.h"
#include "blas1/level1_entry.h"
#include "blas3/c/ctrmm.h"
#include "blas3/c/mc/ctrmm_mc_arith.h"

QVN_TARGET_NS_BEGIN

namespace {

using namespace ctrmm_mc_ar;

const int64_t inc_one = 1;

// Which column fixes the peel under a unit diagonal and a unit alpha (every
// other road anchors on the last column).
enum class anchor_rule { last, first, even_below_last };

enum class road { nonunit, unit_one, unit_alpha };

template <bool Upper, char Op, anchor_rule UnitOneAnchor>
struct right_case {
  static constexpr bool op_upper = Upper == (Op == 'N');
  // op(A)(k, j) as stored in memory.
  static const float* at(const float* a, int64_t lda, int64_t k, int64_t j) {
    return Op == 'N' ? a + 2 * (k + j * lda) : a + 2 * (j + k * lda);
  }
  static f32x4 elem(const float* a, int64_t lda, int64_t k, int64_t j) {
    const f32x4 v = ld1(at(a, lda, k, j));
    return Op == 'C' ? conj(v) : v;
  }
  static int64_t anchor(road r, int64_t n) {
    if (r != road::unit_one) return n - 1;
    switch (UnitOneAnchor) {
      case anchor_rule::first: return 0;
      case anchor_rule::even_below_last: return (n - 2) & ~int64_t{1};
      default: return n - 1;
    }
  }
};

// One step of rows: E = 1 or 2 elements per column. All n inputs are loaded
// before the first store; results go out in ascending column order. In a
// vector step the columns of parity AP (those at an even distance from the
// anchor, on a 16-byte boundary after the peel) use aligned accesses.
template <class C, int N, road R, int E, int AP = 0>
inline void row_step(const coef (&cf)[N][N], const coef& al, float* b, int64_t ldb) {
  f32x4 x[N], y[N];
  for (int k = 0; k < N; ++k)
    x[k] = E == 1 ? ld1(b + 2 * k * ldb) : k % 2 == AP ? ld2a(b + 2 * k * ldb) : ld2(b + 2 * k * ldb);
  auto diag_term = [&](int j) {
    return R == road::nonunit ? cmul(cf[j][j], x[j]) : R == road::unit_alpha ? cmul(al, x[j]) : x[j];
  };
  for (int j = 0; j < N; ++j) {
    f32x4 s;
    if (C::op_upper) {
      if (j == 0) {
        s = diag_term(0);
      } else {
        s = cmul(cf[0][j], x[0]);
        for (int k = 1; k < j; ++k) s = cadd(s, cmul(cf[k][j], x[k]));
        s = cadd(s, diag_term(j));
      }
    } else {
      s = diag_term(j);
      for (int k = j + 1; k < N; ++k) s = cadd(s, cmul(cf[k][j], x[k]));
    }
    y[j] = s;
  }
  for (int j = 0; j < N; ++j) {
    // Under a unit diagonal and a unit alpha the column with only its
    // diagonal term keeps its bits.
    if (R == road::unit_one && j == (C::op_upper ? 0 : N - 1)) continue;
    if (E == 1)
      st1(b + 2 * j * ldb, y[j]);
    else if (j % 2 == AP)
      st2a(b + 2 * j * ldb, y[j]);
    else
      st2(b + 2 * j * ldb, y[j]);
  }
}

template <class C, int N, road R>
void row_pass(const coef (&cf)[N][N], const coef& al, int64_t m, float* b, int64_t ldb) {
  constexpr int64_t step = N == 2 ? 4 : 2;
  const int64_t anchor = C::anchor(R, N);
  const int peel = peel_of(b + 2 * anchor * ldb);
  int64_t i = 0;
  if (peel >= 0 && m >= step + peel) {
    for (; i < peel; ++i) row_step<C, N, R, 1>(cf, al, b + 2 * i, ldb);
    const int64_t end = m - (m - peel) % step;
    if (anchor % 2 == 0)
      for (; i < end; i += 2) row_step<C, N, R, 2, 0>(cf, al, b + 2 * i, ldb);
    else
      for (; i < end; i += 2) row_step<C, N, R, 2, 1>(cf, al, b + 2 * i, ldb);
  }
  for (; i < m; ++i) row_step<C, N, R, 1>(cf, al, b + 2 * i, ldb);
}

// Coefficients of op(A)'s triangle (off-diagonal only for a unit diagonal),
// alpha folded in unless alpha is one.
template <class C, int N>
void form(coef (&cf)[N][N], bool unit, bool one, const f32x4 alv, const float* a, int64_t lda) {
  for (int j = 0; j < N; ++j)
    for (int k = 0; k < N; ++k) {
      if (C::op_upper ? k > j : k < j) continue;
      if (unit && k == j) continue;
      f32x4 t = C::elem(a, lda, k, j);
      if (!one) t = cmul(alv, t);
      cf[k][j] = spread(t);
    }
}

template <class C, int N>
void order_n(bool unit, const int64_t* m, const float* alpha, const float* a, int64_t lda, float* b,
             const int64_t* ldb) {
  const bool one = is_one(alpha);
  const f32x4 alv = ld1(alpha);
  if (N == 1) {
    if (!unit) {
      float t[2];
      st1(t, one ? C::elem(a, lda, 0, 0) : cmul(alv, C::elem(a, lda, 0, 0)));
      cscal_mc(m, t, b, &inc_one);
    } else if (!one) {
      float al[2] = {alpha[0], alpha[1]};
      cscal_mc(m, al, b, &inc_one);
    }
    return;
  }
  if (N == 2 && unit && one) {
    float s[2];
    const int64_t LDB = *ldb;
    if (C::op_upper) {
      st1(s, C::elem(a, lda, 0, 1));
      caxpy_front(m, s, b, &inc_one, b + 2 * LDB, &inc_one);
    } else {
      st1(s, C::elem(a, lda, 1, 0));
      caxpy_front(m, s, b + 2 * LDB, &inc_one, b, &inc_one);
    }
    return;
  }
  coef cf[N][N];
  form<C, N>(cf, unit, one, alv, a, lda);
  const int64_t M = *m;
  if (M <= 0) return;
  const coef al = spread(alv);
  if (!unit)
    row_pass<C, N, road::nonunit>(cf, al, M, b, *ldb);
  else if (one)
    row_pass<C, N, road::unit_one>(cf, al, M, b, *ldb);
  else
    row_pass<C, N, road::unit_alpha>(cf, al, M, b, *ldb);
}

// Orders above 8 reach no kernel from the library's callers; they are
// computed by the same rules, one row at a time, coefficients formed as
// they are needed (the same values), columns in the order that keeps the
// inputs a column needs unread-over.
template <class C>
void order_any(bool unit, int64_t n, const float* alpha, const float* a, int64_t lda, int64_t m,
               float* b, int64_t ldb) {
  const bool one = is_one(alpha);
  const f32x4 alv = ld1(alpha);
  auto c = [&](int64_t k, int64_t j) {
    const f32x4 t = C::elem(a, lda, k, j);
    return one ? t : cmul(alv, t);
  };
  auto B = [&](int64_t i, int64_t k) { return b + 2 * (i + k * ldb); };
  for (int64_t i = 0; i < m; ++i)
    for (int64_t jj = 0; jj < n; ++jj) {
      const int64_t j = C::op_upper ? n - 1 - jj : jj;
      const f32x4 d = ld1(B(i, j));
      const f32x4 dt = !unit ? cmul(c(j, j), d) : one ? d : cmul(alv, d);
      f32x4 s;
      if (C::op_upper) {
        if (j == 0) {
          s = dt;
        } else {
          s = cmul(c(0, j), ld1(B(i, 0)));
          for (int64_t k = 1; k < j; ++k) s = cadd(s, cmul(c(k, j), ld1(B(i, k))));
          s = cadd(s, dt);
        }
      } else {
        s = dt;
        for (int64_t k = j + 1; k < n; ++k) s = cadd(s, cmul(c(k, j), ld1(B(i, k))));
      }
      if (unit && one && j == (C::op_upper ? 0 : n - 1)) continue;
      st1(B(i, j), s);
    }
}

template <class C>
void kernel(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
            const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const bool unit = !(*diag == 'N' || *diag == 'n');
  const int64_t LDA = *lda;
  switch (*n) {
    case 1: return order_n<C, 1>(unit, m, alpha, a, LDA, b, ldb);
    case 2: return order_n<C, 2>(unit, m, alpha, a, LDA, b, ldb);
    case 3: return order_n<C, 3>(unit, m, alpha, a, LDA, b, ldb);
    case 4: return order_n<C, 4>(unit, m, alpha, a, LDA, b, ldb);
    case 5: return order_n<C, 5>(unit, m, alpha, a, LDA, b, ldb);
    case 6: return order_n<C, 6>(unit, m, alpha, a, LDA, b, ldb);
    case 7: return order_n<C, 7>(unit, m, alpha, a, LDA, b, ldb);
    case 8: return order_n<C, 8>(unit, m, alpha, a, LDA, b, ldb);
    default:
      if (*n > 8) order_any<C>(unit, *n, alpha, a, LDA, *m, b, *ldb);
      return;
  }
}

}  // namespace

void ctrmm_case_right_upper_n_mc(QVN_CTRMM_SMALL_ARGS) {
  kernel<right_case<true, 'N', anchor_rule::last>>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_right_lower_n_mc(QVN_CTRMM_SMALL_ARGS) {
  kernel<right_case<false, 'N', anchor_rule::first>>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_right_upper_t_mc(QVN_CTRMM_SMALL_ARGS) {
  kernel<right_case<true, 'T', anchor_rule::first>>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_right_lower_t_mc(QVN_CTRMM_SMALL_ARGS) {
  kernel<right_case<false, 'T', anchor_rule::last>>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_right_upper_c_mc(QVN_CTRMM_SMALL_ARGS) {
  kernel<right_case<true, 'C', anchor_rule::even_below_last>>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_right_lower_c_mc(QVN_CTRMM_SMALL_ARGS) {
  kernel<right_case<false, 'C', anchor_rule::last>>(QVN_CTRMM_SMALL_FWD);
}

QVN_TARGET_NS_END
