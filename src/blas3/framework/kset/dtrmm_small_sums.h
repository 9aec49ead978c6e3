// The in-register DTRMM of the avx512 kernel set for triangles of order 1
// to 10, whose sums have a fixed association: one template over the vector
// type, the order, the side, the effective triangle (that of op(A)) and the
// kind of kernel (see dtrmm_small.h for the coefficients, the unit kernel
// and the alpha = 0 fill, which are the same).
//
// The terms of a result are numbered from 0: the scaled kernel takes them
// from the diagonal outwards, except that a lower side-L (upper side-R)
// triangle runs k = 0 .. i with the diagonal last; the unit kernel's term 0
// is the old value and its terms p >= 1 lie p steps from the diagonal. With
// Pq the rounded product of term q, Fq(x) term q fused onto x and + a
// rounded addition, a sum of t terms is:
//   scaled, t <= 6: F(t-1)(...F2(F0(P1))); t = 1: P0
//   unit, t <= 6: F(t-1)(...F1(b)), but b + F1(F2(F4(P3))) for t = 5 on a
//     lower side-L or upper side-R triangle
//   7 to 10 terms: the fixed trees of sum_long below.
// Side L columns that go through the single-column loop (the odd last
// column of orders 3 to 7 and of the unit kernel of order 8, the last n mod
// 4 of the unit kernel of order 9) take the trees of sum_single for some
// orders and term counts. With ldb = 0 the columns, all one storage, are
// transformed one after another.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "blas3/framework/kset/dtrmm_small.h"

QVN_TARGET_NS_BEGIN
namespace dtrmm_sums {

using dtrmm_small::fma_t;
using dtrmm_small::mul_t;
using dtrmm_small::fe;
template <class F, std::enable_if_t<std::is_floating_point<F>::value, int> = 0>
QVN_SIMD_INLINE F add_t(F x, F y) {
  return x + y;
}
template <class V, std::enable_if_t<!std::is_floating_point<V>::value, int> = 0>
QVN_SIMD_INLINE V add_t(V x, V y) {
  return simd::add(x, y);
}

// Flavor of the unit kernel's trees: B for a lower side-L or an upper
// side-R triangle (terms walk away from the diagonal towards index 0).
template <bool Left, bool Lower>
constexpr bool flavor_b() { return Left == Lower; }

// The sum of t terms; P(q), F(q, x) and the old value b.
template <int t, bool Unit, bool FlB, class T, class PF, class FF>
QVN_SIMD_INLINE T sum_step(PF P, FF F, T b) {
  if constexpr (!Unit) {
    if constexpr (t == 1) return P(0);
    else if constexpr (t <= 6) {
      T a = F(0, P(1));
      if constexpr (t > 2) a = F(2, a);
      if constexpr (t > 3) a = F(3, a);
      if constexpr (t > 4) a = F(4, a);
      if constexpr (t > 5) a = F(5, a);
      return a;
    } else if constexpr (t == 7) {
      return add_t(add_t(F(3, P(5)), F(4, P(6))), F(0, F(1, P(2))));
    } else if constexpr (t == 8) {
      return add_t(add_t(F(4, P(6)), F(5, P(7))), add_t(F(0, P(2)), F(1, P(3))));
    } else if constexpr (t == 9) {
      return add_t(F(1, add_t(F(0, P(3)), F(2, P(4)))), add_t(F(5, P(7)), F(6, P(8))));
    } else {
      return add_t(add_t(add_t(F(6, P(8)), F(7, P(9))), add_t(F(2, P(4)), F(3, P(5)))),
                   F(0, P(1)));
    }
  } else {
    if constexpr (t == 1) return b;
    else if constexpr (t == 5 && FlB) return add_t(b, F(1, F(2, F(4, P(3)))));
    else if constexpr (t <= 6) {
      T a = F(1, b);
      if constexpr (t > 2) a = F(2, a);
      if constexpr (t > 3) a = F(3, a);
      if constexpr (t > 4) a = F(4, a);
      if constexpr (t > 5) a = F(5, a);
      return a;
    } else if constexpr (!FlB) {
      if constexpr (t == 7) return add_t(F(1, F(3, P(5))), F(2, F(4, F(6, b))));
      else if constexpr (t == 8)
        return add_t(add_t(F(4, F(6, b)), F(5, P(7))), F(1, F(2, P(3))));
      else if constexpr (t == 9)
        return add_t(add_t(F(5, F(7, b)), F(6, P(8))), add_t(F(1, P(3)), F(2, P(4))));
      else
        return add_t(F(1, add_t(F(2, P(4)), F(3, P(5)))), add_t(F(6, F(8, b)), F(7, P(9))));
    } else {
      if constexpr (t == 7) return add_t(F(6, F(4, P(2))), F(5, F(3, F(1, b))));
      else if constexpr (t == 8)
        return add_t(add_t(F(4, F(2, b)), F(3, P(1))), F(7, F(6, P(5))));
      else if constexpr (t == 9)
        return add_t(add_t(F(4, F(2, b)), F(3, P(1))), add_t(F(8, P(6)), F(7, P(5))));
      else
        return add_t(F(8, add_t(F(9, P(6)), F(7, P(5)))), add_t(F(4, F(2, b)), F(3, P(1))));
    }
  }
}

// Side L single-column loop: the trees that differ from sum_step, by
// number (0: the sum_step tree).
constexpr int single_tree(int t, int Order, bool Unit, bool Lower) {
  if (!Unit && !Lower && t == 4 && Order == 4) return 1;
  if (!Unit && !Lower && t == 4 && (Order == 5 || Order == 6)) return 2;
  if (!Unit && !Lower && t == 4 && Order == 7) return 3;
  if (!Unit && !Lower && t == 6 && Order == 6) return 4;
  if (!Unit && !Lower && t == 6 && Order == 7) return 5;
  if (!Unit && !Lower && t == 7 && Order == 7) return 6;
  if (!Unit && Lower && t == 4 && Order >= 4 && Order <= 7) return 2;
  if (!Unit && Lower && t == 6 && (Order == 6 || Order == 7)) return 7;
  if (Unit && !Lower && t == 5 && (Order == 5 || Order == 6)) return 8;
  if (Unit && !Lower && t == 5 && Order >= 7 && Order <= 9) return 9;
  if (Unit && !Lower && t == 7 && Order >= 7 && Order <= 9) return 10;
  if (Unit && !Lower && t == 8 && (Order == 8 || Order == 9)) return 11;
  if (Unit && !Lower && t == 9 && Order == 9) return 12;
  if (Unit && Lower && t == 5 && Order >= 5 && Order <= 9) return 9;
  return 0;
}
template <int t, int Order, bool Unit, bool Lower, class T, class PF, class FF>
QVN_SIMD_INLINE T sum_single(PF P, FF F, T b) {
  constexpr int tree = single_tree(t, Order, Unit, Lower);
  if constexpr (tree == 1) return add_t(F(1, P(2)), F(0, P(3)));
  else if constexpr (tree == 2) return add_t(F(0, P(2)), F(1, P(3)));
  else if constexpr (tree == 3) return add_t(F(3, P(1)), F(2, P(0)));
  else if constexpr (tree == 4) return add_t(F(1, F(2, P(4))), F(0, F(3, P(5))));
  else if constexpr (tree == 5) return add_t(F(5, F(3, P(1))), F(4, F(2, P(0))));
  else if constexpr (tree == 6) return add_t(add_t(F(6, P(4)), F(5, P(3))), F(2, F(0, P(1))));
  else if constexpr (tree == 7) return add_t(F(0, F(2, P(4))), F(1, F(3, P(5))));
  else if constexpr (tree == 8) return add_t(F(1, F(3, b)), F(2, P(4)));
  else if constexpr (tree == 9) return add_t(F(4, F(2, b)), F(3, P(1)));
  else if constexpr (tree == 10) return add_t(F(6, F(4, P(2))), F(5, F(3, F(1, b))));
  else if constexpr (tree == 11) return add_t(add_t(F(7, F(5, b)), F(6, P(4))), F(3, F(2, P(1))));
  else if constexpr (tree == 12)
    return add_t(add_t(F(8, F(6, b)), F(7, P(5))), add_t(F(4, P(2)), F(3, P(1))));
  else return sum_step<t, Unit, flavor_b<true, Lower>(), T>(P, F, b);
}

// Term count of result i and the index k of its term q.
template <int P, bool Left, bool Lower>
constexpr int terms(int i) { return Left == Lower ? i + 1 : P - i; }
template <int P, bool Left, bool Lower, bool Unit>
constexpr int term_k(int i, int q) {
  if (Unit) return flavor_b<Left, Lower>() ? i - q : i + q;
  return Left == Lower ? q : i + q;
}

// Result i from the old values x; c[r][s] is the coefficient of op(A)(r, s).
template <int P, bool Left, bool Lower, bool Unit, bool Single, int I, class T, class C>
QVN_SIMD_INLINE T result(const C (&c)[P][P], const T (&x)[P]) {
  constexpr int t = terms<P, Left, Lower>(I);
  auto coef = [&](int q) -> const C& {
    const int k = term_k<P, Left, Lower, Unit>(I, q);
    return Left ? c[I][k] : c[k][I];
  };
  auto Pq = [&](int q) { return mul_t(coef(q), x[term_k<P, Left, Lower, Unit>(I, q)]); };
  auto Fq = [&](int q, T acc) { return fma_t(coef(q), x[term_k<P, Left, Lower, Unit>(I, q)], acc); };
  if constexpr (Left && Single) return sum_single<t, P, Unit, Lower, T>(Pq, Fq, x[I]);
  else return sum_step<t, Unit, flavor_b<Left, Lower>(), T>(Pq, Fq, x[I]);
}

template <int P, bool Left, bool Lower, bool Unit, bool Single, class T, class C, int... I>
QVN_SIMD_INLINE void apply(const C (&c)[P][P], const T (&x)[P], T (&y)[P],
                           std::integer_sequence<int, I...>) {
  ((y[I] = result<P, Left, Lower, Unit, Single, I>(c, x)), ...);
}

// Whether any result of side L takes a sum_single tree of its own.
template <int P, bool Lower, bool Unit>
constexpr bool has_single_trees() {
  for (int i = 0; i < P; ++i)
    if (single_tree(terms<P, true, Lower>(i), P, Unit, Lower) != 0) return true;
  return false;
}

template <int P, bool Left, bool Lower, bool Unit>
constexpr bool written(int i) { return !Unit || terms<P, Left, Lower>(i) > 1; }

// Columns of side L that the single-column loop takes when ldb is not 0.
template <int P, bool Unit>
constexpr int64_t single_columns(int64_t n) {
  if ((P >= 3 && P <= 7) || (P == 8 && Unit)) return n % 2;
  if (P == 9 && Unit) return n % 4;
  return 0;
}

// Every column (side L) or row (side R) goes through the vector bodies
// (the lanes are independent): whole groups of columns, then the last few
// one at a time in lane 0, with the sum_step trees, the single columns of
// side L with sum_single (every column when ldb is 0); rows in slices of
// V::lanes, the last slice masked.
template <class V, int P, bool Left, bool Lower, bool Unit>
void kernel(const fe<V>* c, int64_t m, int64_t n, int64_t ldb, fe<V>* b) {
  constexpr int L = V::lanes;
  using seq = std::make_integer_sequence<int, P>;
  if (Left ? n <= 0 : m <= 0) return;
  V cv[P][P];
  dtrmm_small::broadcast_coefs<V, P, Lower, Unit>(cv, c);
  auto grouped_body = [&](const V (&x)[P], V (&y)[P]) {
    apply<P, Left, Lower, Unit, false>(cv, x, y, seq{});
  };
  auto wr = [](int i) { return written<P, Left, Lower, Unit>(i); };
  if (Left) {
    // The single-column trees, where they differ from the grouped ones.
    auto single_body = [&](const V (&x)[P], V (&y)[P]) {
      apply<P, Left, Lower, Unit, has_single_trees<P, Lower, Unit>()>(cv, x, y, seq{});
    };
    if (ldb == 0) {
      for (int64_t j = 0; j < n; ++j) dtrmm_small::left_column<V, P>(b, single_body, wr);
      return;
    }
    const int64_t s = single_columns<P, Unit>(n), grouped = n - s;
    int64_t j = 0;
    for (; j + L <= grouped; j += L) dtrmm_small::left_block<V, P>(j, ldb, b, grouped_body, wr);
    for (; j < grouped; ++j) dtrmm_small::left_column<V, P>(b + j * ldb, grouped_body, wr);
    for (; j < n; ++j) dtrmm_small::left_column<V, P>(b + j * ldb, single_body, wr);
  } else {
    for (int64_t r = 0; r < m; r += L)
      dtrmm_small::right_block<V, P>(r, m - r < L ? m - r : L, ldb, b, grouped_body, wr);
  }
}

template <class V, int P, bool Left, bool Lower, bool Unit>
void order_case(bool notrans, bool unit_diag, fe<V> alpha, const fe<V>* a, int64_t lda,
                int64_t m, int64_t n, int64_t ldb, fe<V>* b) {
  fe<V> c[P * P];
  dtrmm_small::fold<P>(c, Lower, Unit, notrans, unit_diag, alpha, a, lda);
  kernel<V, P, Left, Lower, Unit>(c, m, n, ldb, b);
}

struct sums_form {
  template <class V, int P, bool Left, bool Lower, bool Unit>
  static constexpr dtrmm_small::case_fn<fe<V>>* fn = &order_case<V, P, Left, Lower, Unit>;
};

template <class V>
void entry(const char* side, const char* uplo, const char* transa, const char* diag,
           const int64_t* mp, const int64_t* np, const fe<V>* alphap, int64_t lda,
           const fe<V>* a, int64_t ldb, fe<V>* b) {
  dtrmm_small::entry_of<V, sums_form>(side, uplo, transa, diag, mp, np, alphap, lda, a, ldb, b);
}

}  // namespace dtrmm_sums
QVN_TARGET_NS_END
