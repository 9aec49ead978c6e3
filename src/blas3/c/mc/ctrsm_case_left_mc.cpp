// The left-side leaf kernels of the mc CTRSM: op(A)*X = B in place for a
// small triangle (the recursive solvers pass at most 8 rows and 1000
// columns), one template over the triangle and op.
//
// Columns are taken in groups of four, then one at a time; columns never
// interact, but the group or single column decides where B's layout is
// tested. Rows are solved in pairs in the order of the substitution:
//   op N   (column form) the pair is solved, then its two products are
//          subtracted from every row still to solve, the first-solved row's
//          product first. The unit upper member's two-row loop over the rows
//          to update takes the second-solved row's product first; its peeled
//          and trailing rows, and every other member, keep the first order.
//   op T/C (dot-product form) each row of the pair is b minus the products
//          of the rows solved so far, in ascending row order, summed in two
//          lanes (a second partial sum from zero for every other term, added
//          back at the end) where the address of the first term's element
//          of B allows 16-byte steps after at most one peeled term. The
//          single columns of orders 6 to 11 sum their pairs one term at a
//          time, and a single column's odd last row sums eight terms a step.
// Quotients by the diagonal are formed in double.
#include <pmmintrin.h>

#include <cstdint>

#include "blas3/c/mc/ctrsm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ctrsm_case_left_impl {
namespace {

struct cx {
  float re, im;
};
inline cx ld(const float* p) { return {p[0], p[1]}; }
inline void st(float* p, cx v) { p[0] = v.re, p[1] = v.im; }
inline cx mul(cx x, cx y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
inline cx sub(cx x, cx y) { return {x.re - y.re, x.im - y.im}; }
inline cx add(cx x, cx y) { return {x.re + y.re, x.im + y.im}; }
inline cx quot(cx z, cx d) {
  const double zr = z.re, zi = z.im, dr = d.re, di = d.im;
  const double q = dr * dr + di * di;
  return {static_cast<float>((zr * dr + zi * di) / q), static_cast<float>((zi * dr - zr * di) / q)};
}

// Peel of a 16-byte step over the address: -1 off the 8-byte grid, else 0
// or 1.
inline int peel_of(const float* p) {
  const uintptr_t ad = reinterpret_cast<uintptr_t>(p);
  if (ad % 8 != 0) return -1;
  return ad % 16 == 8 ? 1 : 0;
}

// t minus the c terms term(0) .. term(c-1).
template <class Term>
cx seq_sum(cx t, int64_t c, Term&& term) {
  for (int64_t i = 0; i < c; ++i) t = sub(t, term(i));
  return t;
}
// Two lanes over pairs from term i: t takes the first of each pair, h (from
// zero) the second; then t + h. pair(i) gives terms i and i+1 side by side
// in one register.
template <class Pair>
cx lanes(cx t, int64_t i, int64_t count, Pair&& pair) {
  __m128 acc = _mm_setr_ps(t.re, t.im, 0.0f, 0.0f);
  for (int64_t e = i + count; i < e; i += 2) acc = _mm_sub_ps(acc, pair(i));
  float v[4];
  _mm_storeu_ps(v, acc);
  return {v[0] + v[2], v[1] + v[3]};
}
template <class Term, class Pair>
cx two_lane_sum(cx t, int64_t c, int peel, Term&& term, Pair&& pair) {
  if (c < 2 || peel < 0 || c < peel + 2) return seq_sum(t, c, term);
  int64_t i = 0;
  if (peel) t = sub(t, term(i++));
  const int64_t pairs = (c - i) / 2 * 2;
  t = lanes(t, i, pairs, pair);
  i += pairs;
  if (i < c) t = sub(t, term(i));
  return t;
}
template <class Term, class Pair>
cx long_two_lane_sum(cx t, int64_t c, int peel, Term&& term, Pair&& pair) {
  if (c < 8 || peel < 0 || c < peel + 8) return seq_sum(t, c, term);
  int64_t i = 0;
  if (peel) t = sub(t, term(i++));
  const int64_t eights = (c - i) / 8 * 8;
  t = lanes(t, i, eights, pair);
  i += eights;
  const int64_t rest = (c - i) / 2 * 2;
  if (rest >= 2) t = lanes(t, i, rest, pair);
  i += rest;
  if (i < c) t = sub(t, term(i));
  return t;
}

// The products x*a of two adjacent elements of x and of a (a conjugated
// first when asked), lane by lane the scalar product.
inline __m128 pair_products(const float* x, const float* a, bool conj) {
  const __m128 xv = _mm_loadu_ps(x);
  __m128 av = _mm_loadu_ps(a);
  if (conj) av = _mm_xor_ps(av, _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f));
  const __m128 sw = _mm_shuffle_ps(xv, xv, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_addsub_ps(_mm_mul_ps(_mm_moveldup_ps(av), xv), _mm_mul_ps(_mm_movehdup_ps(av), sw));
}

template <bool Upper, char Op>
struct left_case {
  static constexpr bool upper = Upper;
  static constexpr bool conj = Op == 'C';
  // op(A) lower: rows solved top-down.
  static constexpr bool forward = Upper == (Op != 'N');
  // op(A)(i, k).
  static cx opa(const float* a, int64_t lda, int64_t i, int64_t k) {
    if (Op == 'N') return ld(a + 2 * (i + k * lda));
    cx v = ld(a + 2 * (k + i * lda));
    if (Op == 'C') v.im = -v.im;
    return v;
  }
};

// Column form (op N) of W adjacent columns side by side; group_col: B's
// column deciding the two-row loop of a column group, null for a single
// column.
template <class P, int W>
void column_form(bool unit, int64_t m, const float* a, int64_t lda, float* b0, int64_t ldb,
                 const float* group_col) {
  auto B = [b0, ldb](int w, int64_t i) { return b0 + 2 * (i + w * ldb); };
  for (int64_t p = 0; p < m / 2; ++p) {
    const int64_t f = P::forward ? 2 * p : m - 1 - 2 * p;
    const int64_t s = P::forward ? 2 * p + 1 : m - 2 - 2 * p;
    const cx af = P::opa(a, lda, f, f), asf = P::opa(a, lda, s, f), as = P::opa(a, lda, s, s);
    cx xf[W], xs[W];
    for (int w = 0; w < W; ++w) {
      xf[w] = ld(B(w, f));
      if (!unit) xf[w] = quot(xf[w], af);
      st(B(w, f), xf[w]);
    }
    for (int w = 0; w < W; ++w) {
      xs[w] = sub(ld(B(w, s)), mul(xf[w], asf));
      if (!unit) xs[w] = quot(xs[w], as);
      st(B(w, s), xs[w]);
    }
    // Rows still to solve: [lo, hi).
    const int64_t lo = P::forward ? s + 1 : 0, hi = P::forward ? m : s, c = hi - lo;
    // The unit upper member's two-row loop: rows [lo + peel, lo + peel + 2*pairs).
    int64_t l0 = 0, l1 = 0;
    if (P::upper && unit && group_col) {
      const int peel = peel_of(group_col + 2 * lo);
      if (peel >= 0 && c >= 2 && c >= peel + 2) {
        l0 = lo + peel;
        l1 = l0 + (c - peel) / 2 * 2;
      }
    }
    for (int64_t r = lo; r < hi; ++r) {
      const cx arf = P::opa(a, lda, r, f), ars = P::opa(a, lda, r, s);
      const bool s_first = r >= l0 && r < l1;
      for (int w = 0; w < W; ++w) {
        const cx pf = mul(xf[w], arf), ps = mul(xs[w], ars), v = ld(B(w, r));
        st(B(w, r), s_first ? sub(sub(v, ps), pf) : sub(sub(v, pf), ps));
      }
    }
  }
  if (m % 2) {
    const int64_t r = P::forward ? m - 1 : 0;
    if (!unit)
      for (int w = 0; w < W; ++w) st(B(w, r), quot(ld(B(w, r)), P::opa(a, lda, r, r)));
  }
}

// Dot-product form (op T and C) of W adjacent columns side by side (one
// decision of the summation order serves them all); align: B's column that
// decides it; group: whether it is a column group's.
template <class P, int W>
void dot_form(bool unit, int64_t m, const float* a, int64_t lda, float* b0, int64_t ldb,
              const float* align, bool group) {
  auto B = [b0, ldb](int w, int64_t i) { return b0 + 2 * (i + w * ldb); };
  const bool seq_pairs = !group && m / 2 >= 3 && m / 2 <= 5;
  // b(i) minus the products of rows [k0, k0 + c), ascending, column w.
  auto reduce = [&](int w, int64_t i, int64_t k0, int64_t c, bool lone) {
    auto term = [&](int64_t t) { return mul(ld(B(w, k0 + t)), P::opa(a, lda, i, k0 + t)); };
    // op(A)(i, k) = A(k, i), conjugated for op C: contiguous in k.
    auto pair = [&](int64_t t) {
      return pair_products(B(w, k0 + t), a + 2 * (k0 + t + i * lda), P::conj);
    };
    const int peel = peel_of(align + 2 * k0);
    if (lone && !group) return long_two_lane_sum(ld(B(w, i)), c, peel, term, pair);
    if (seq_pairs && !lone) return seq_sum(ld(B(w, i)), c, term);
    return two_lane_sum(ld(B(w, i)), c, peel, term, pair);
  };
  for (int64_t p = 0; p < m / 2; ++p) {
    const int64_t q = 2 * p;
    const int64_t f = P::forward ? q : m - 1 - q, s = P::forward ? q + 1 : m - 2 - q;
    const int64_t k0 = P::forward ? 0 : m - q;
    const cx af = P::opa(a, lda, f, f), asf = P::opa(a, lda, s, f), as = P::opa(a, lda, s, s);
    cx tf[W], ts[W];
    for (int w = 0; w < W; ++w) tf[w] = reduce(w, f, k0, q, false);
    for (int w = 0; w < W; ++w) ts[w] = reduce(w, s, k0, q, false);
    for (int w = 0; w < W; ++w) {
      const cx xf = unit ? tf[w] : quot(tf[w], af);
      st(B(w, f), xf);
      ts[w] = sub(ts[w], mul(xf, asf));
    }
    for (int w = 0; w < W; ++w) st(B(w, s), unit ? ts[w] : quot(ts[w], as));
  }
  if (m % 2) {
    const int64_t r = P::forward ? m - 1 : 0, k0 = P::forward ? 0 : 1;
    for (int w = 0; w < W; ++w) {
      const cx t = reduce(w, r, k0, m - 1, true);
      st(B(w, r), unit ? t : quot(t, P::opa(a, lda, r, r)));
    }
  }
}

template <class P, char Op>
void case_left(const char* diag, const int64_t* m, const int64_t* n, const float* a,
               const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  const int64_t LDA = *lda, LDB = *ldb;
  const int64_t groups = N / 4 * 4;
  for (int64_t j = 0; j < N; ++j) {
    float* bj = b + 2 * j * LDB;
    const bool group = j < groups;
    const float* align = group ? b + 2 * (j / 4 * 4 + 3) * LDB : bj;
    if constexpr (Op == 'N') {
      if (group) {
        column_form<P, 4>(unit, M, a, LDA, bj, LDB, align);
        j += 3;
      } else {
        column_form<P, 1>(unit, M, a, LDA, bj, LDB, nullptr);
      }
    } else if (group) {
      dot_form<P, 4>(unit, M, a, LDA, bj, LDB, align, true);
      j += 3;
    } else {
      dot_form<P, 1>(unit, M, a, LDA, bj, LDB, align, false);
    }
  }
}
}  // namespace
}  // namespace ctrsm_case_left_impl

#define QVN_CTRSM_CASE_LEFT(name, upper, op)                                      \
  void name(const char* diag, const int64_t* m, const int64_t* n, const float* a, \
            const int64_t* lda, float* b, const int64_t* ldb) {                   \
    using ctrsm_case_left_impl::case_left;                                        \
    using ctrsm_case_left_impl::left_case;                                        \
    case_left<left_case<upper, op>, op>(diag, m, n, a, lda, b, ldb);              \
  }
QVN_CTRSM_CASE_LEFT(ctrsm_case_left_upper_n_mc, true, 'N')
QVN_CTRSM_CASE_LEFT(ctrsm_case_left_lower_n_mc, false, 'N')
QVN_CTRSM_CASE_LEFT(ctrsm_case_left_upper_t_mc, true, 'T')
QVN_CTRSM_CASE_LEFT(ctrsm_case_left_lower_t_mc, false, 'T')
QVN_CTRSM_CASE_LEFT(ctrsm_case_left_upper_c_mc, true, 'C')
QVN_CTRSM_CASE_LEFT(ctrsm_case_left_lower_c_mc, false, 'C')
#undef QVN_CTRSM_CASE_LEFT

QVN_TARGET_NS_END
