// The right-side small-order CTRMM kernels of the mc target: B := alpha*B*
// op(A) in place for a triangle of order 1 to 8, one template over the
// shape of op(A) (upper or lower), one straight-line body per order; how A
// is read (stored triangle, op) is a run-time value of the set-up.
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

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ctrmm_right_small_impl {
namespace {

using namespace ctrmm_mc_ar;

const int64_t inc_one = 1;

// Which column fixes the peel under a unit diagonal and a unit alpha (every
// other road anchors on the last column).
enum class anchor_rule { last, first, even_below_last };

enum class road { nonunit, unit_one, unit_alpha };

// How a kernel reads A and where it anchors: the run-time part of a case.
// The row steps depend only on the shape of op(A) (upper or lower), so the
// six kernels share them two by two.
struct reading {
  // op(A)(k, j) at a[2*(k*rs + j*cs)]; cj flips the imaginary sign bits for
  // op C (exactly the conjugate), zero otherwise.
  int64_t rs, cs;
  __m128 cj;
  anchor_rule unit_one_anchor;
  reading(bool notrans, bool conj_, int64_t lda, anchor_rule r)
      : rs(notrans ? 1 : lda), cs(notrans ? lda : 1),
        cj(conj_ ? conj(f32x4{_mm_setzero_ps()}).v : _mm_setzero_ps()), unit_one_anchor(r) {}
  f32x4 elem(const float* a, int64_t k, int64_t j) const {
    return {_mm_xor_ps(ld1(a + 2 * (k * rs + j * cs)).v, cj)};
  }
  int64_t anchor(road r, int64_t n) const {
    if (r != road::unit_one) return n - 1;
    switch (unit_one_anchor) {
      case anchor_rule::first: return 0;
      case anchor_rule::even_below_last: return (n - 2) & ~int64_t{1};
      default: return n - 1;
    }
  }
};

template <bool OpUpper>
struct ctrmm_right_case {
  static constexpr bool op_upper = OpUpper;
};

// One step of rows: E = 1 or 2 elements per column. All n inputs are loaded
// before the first store; results go out in ascending column order. In a
// vector step the columns of parity AP (those at an even distance from the
// anchor, on a 16-byte boundary after the peel) use aligned accesses.
template <class C, int N, road R, int E, int AP = 0>
inline void ctrmm_row_step(const coef (&cf)[N][N], const coef& al, float* b, int64_t ldb) {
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
void row_pass(const reading& rd, const coef (&cf)[N][N], const coef& al, int64_t m, float* b,
              int64_t ldb) {
  constexpr int64_t step = N == 2 ? 4 : 2;
  const int64_t anchor = rd.anchor(R, N);
  const int peel = peel_of(b + 2 * anchor * ldb);
  int64_t i = 0;
  if (peel >= 0 && m >= step + peel) {
    for (; i < peel; ++i) ctrmm_row_step<C, N, R, 1>(cf, al, b + 2 * i, ldb);
    const int64_t end = m - (m - peel) % step;
    if (anchor % 2 == 0)
      for (; i < end; i += 2) ctrmm_row_step<C, N, R, 2, 0>(cf, al, b + 2 * i, ldb);
    else
      for (; i < end; i += 2) ctrmm_row_step<C, N, R, 2, 1>(cf, al, b + 2 * i, ldb);
  }
  for (; i < m; ++i) ctrmm_row_step<C, N, R, 1>(cf, al, b + 2 * i, ldb);
}

// Coefficients of op(A)'s triangle (off-diagonal only for a unit diagonal),
// alpha folded in unless alpha is one.
template <class C, int N, bool unit>
void form(const reading& rd, coef (&cf)[N][N], bool one, const f32x4 alv, const float* a) {
  for (int j = 0; j < N; ++j)
    for (int k = 0; k < N; ++k) {
      if (C::op_upper ? k > j : k < j) continue;
      if (unit && k == j) continue;
      f32x4 t = rd.elem(a, k, j);
      if (!one) t = cmul(alv, t);
      cf[k][j] = spread(t);
    }
}

template <class C, int N>
void order_n(const reading& rd, bool unit, const int64_t* m, const float* alpha, const float* a,
             float* b, const int64_t* ldb) {
  const bool one = is_one(alpha);
  const f32x4 alv = ld1(alpha);
  if (N == 1) {
    if (!unit) {
      float t[2];
      st1(t, one ? rd.elem(a, 0, 0) : cmul(alv, rd.elem(a, 0, 0)));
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
      st1(s, rd.elem(a, 0, 1));
      caxpy_front(m, s, b, &inc_one, b + 2 * LDB, &inc_one);
    } else {
      st1(s, rd.elem(a, 1, 0));
      caxpy_front(m, s, b + 2 * LDB, &inc_one, b, &inc_one);
    }
    return;
  }
  coef cf[N][N];
  const int64_t M = *m;
  const coef al = spread(alv);
  if (!unit) {
    form<C, N, false>(rd, cf, one, alv, a);
    if (M > 0) row_pass<C, N, road::nonunit>(rd, cf, al, M, b, *ldb);
    return;
  }
  form<C, N, true>(rd, cf, one, alv, a);
  if (M <= 0) return;
  if (one)
    row_pass<C, N, road::unit_one>(rd, cf, al, M, b, *ldb);
  else
    row_pass<C, N, road::unit_alpha>(rd, cf, al, M, b, *ldb);
}

// Orders above 8 reach no kernel from the library's callers; they are
// computed by the same rules, one row at a time, coefficients formed as
// they are needed (the same values), columns in the order that keeps the
// inputs a column needs unread-over.
template <class C>
void order_any(const reading& rd, bool unit, int64_t n, const float* alpha, const float* a,
               int64_t m, float* b, int64_t ldb) {
  const bool one = is_one(alpha);
  const f32x4 alv = ld1(alpha);
  auto c = [&](int64_t k, int64_t j) {
    const f32x4 t = rd.elem(a, k, j);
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

// lda is already in rd.
template <class C>
void kernel(const reading& rd, const char* diag, const int64_t* m, const int64_t* n,
            const float* alpha, const float* a, const int64_t*, float* b, const int64_t* ldb) {
  const bool unit = !(*diag == 'N' || *diag == 'n');
  switch (*n) {
    case 1: return order_n<C, 1>(rd, unit, m, alpha, a, b, ldb);
    case 2: return order_n<C, 2>(rd, unit, m, alpha, a, b, ldb);
    case 3: return order_n<C, 3>(rd, unit, m, alpha, a, b, ldb);
    case 4: return order_n<C, 4>(rd, unit, m, alpha, a, b, ldb);
    case 5: return order_n<C, 5>(rd, unit, m, alpha, a, b, ldb);
    case 6: return order_n<C, 6>(rd, unit, m, alpha, a, b, ldb);
    case 7: return order_n<C, 7>(rd, unit, m, alpha, a, b, ldb);
    case 8: return order_n<C, 8>(rd, unit, m, alpha, a, b, ldb);
    default:
      if (*n > 8) order_any<C>(rd, unit, *n, alpha, a, *m, b, *ldb);
      return;
  }
}

}  // namespace
}  // namespace ctrmm_right_small_impl

void ctrmm_case_right_upper_n_mc(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<ctrmm_right_case<true>>(reading(true, false, *lda, anchor_rule::last),
                                 QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_right_lower_n_mc(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<ctrmm_right_case<false>>(reading(true, false, *lda, anchor_rule::first),
                                  QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_right_upper_t_mc(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<ctrmm_right_case<false>>(reading(false, false, *lda, anchor_rule::first),
                                  QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_right_lower_t_mc(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<ctrmm_right_case<true>>(reading(false, false, *lda, anchor_rule::last),
                                 QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_right_upper_c_mc(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<ctrmm_right_case<false>>(reading(false, true, *lda, anchor_rule::even_below_last),
                                  QVN_CTRMM_SMALL_FWD);
}
void ctrmm_case_right_lower_c_mc(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<ctrmm_right_case<true>>(reading(false, true, *lda, anchor_rule::last),
                                 QVN_CTRMM_SMALL_FWD);
}

QVN_TARGET_NS_END
