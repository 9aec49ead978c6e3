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

#include "blas3/d/kset/dtrmm_small.h"

QVN_TARGET_NS_BEGIN
namespace dtrmm_sums {

using dtrmm_small::fma_t;
using dtrmm_small::mul_t;
QVN_SIMD_INLINE double add_t(double x, double y) { return x + y; }
template <class V>
QVN_SIMD_INLINE V add_t(V x, V y) { return simd::add(x, y); }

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

// Side L single-column loop: the trees that differ from sum_step.
template <int t, int Order, bool Unit, bool Lower, class T, class PF, class FF>
QVN_SIMD_INLINE T sum_single(PF P, FF F, T b) {
  if constexpr (!Unit && !Lower && t == 4 && Order == 4) return add_t(F(1, P(2)), F(0, P(3)));
  else if constexpr (!Unit && !Lower && t == 4 && (Order == 5 || Order == 6))
    return add_t(F(0, P(2)), F(1, P(3)));
  else if constexpr (!Unit && !Lower && t == 4 && Order == 7) return add_t(F(3, P(1)), F(2, P(0)));
  else if constexpr (!Unit && !Lower && t == 6 && Order == 6)
    return add_t(F(1, F(2, P(4))), F(0, F(3, P(5))));
  else if constexpr (!Unit && !Lower && t == 6 && Order == 7)
    return add_t(F(5, F(3, P(1))), F(4, F(2, P(0))));
  else if constexpr (!Unit && !Lower && t == 7 && Order == 7)
    return add_t(add_t(F(6, P(4)), F(5, P(3))), F(2, F(0, P(1))));
  else if constexpr (!Unit && Lower && t == 4 && Order >= 4 && Order <= 7)
    return add_t(F(0, P(2)), F(1, P(3)));
  else if constexpr (!Unit && Lower && t == 6 && (Order == 6 || Order == 7))
    return add_t(F(0, F(2, P(4))), F(1, F(3, P(5))));
  else if constexpr (Unit && !Lower && t == 5 && (Order == 5 || Order == 6))
    return add_t(F(1, F(3, b)), F(2, P(4)));
  else if constexpr (Unit && !Lower && t == 5 && Order >= 7 && Order <= 9)
    return add_t(F(4, F(2, b)), F(3, P(1)));
  else if constexpr (Unit && !Lower && t == 7 && Order >= 7 && Order <= 9)
    return add_t(F(6, F(4, P(2))), F(5, F(3, F(1, b))));
  else if constexpr (Unit && !Lower && t == 8 && (Order == 8 || Order == 9))
    return add_t(add_t(F(7, F(5, b)), F(6, P(4))), F(3, F(2, P(1))));
  else if constexpr (Unit && !Lower && t == 9 && Order == 9)
    return add_t(add_t(F(8, F(6, b)), F(7, P(5))), add_t(F(4, P(2)), F(3, P(1))));
  else if constexpr (Unit && Lower && t == 5 && Order >= 5 && Order <= 9)
    return add_t(F(4, F(2, b)), F(3, P(1)));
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

template <int P, bool Left, bool Lower, bool Unit>
constexpr bool written(int i) { return !Unit || terms<P, Left, Lower>(i) > 1; }

// Columns of side L that the single-column loop takes when ldb is not 0.
template <int P, bool Unit>
constexpr int64_t single_columns(int64_t n) {
  if ((P >= 3 && P <= 7) || (P == 8 && Unit)) return n % 2;
  if (P == 9 && Unit) return n % 4;
  return 0;
}

template <class V, int P, bool Left, bool Lower, bool Unit>
void kernel(const double (&c)[P][P], int64_t m, int64_t n, int64_t ldb, double* b) {
  constexpr int L = V::lanes;
  using seq = std::make_integer_sequence<int, P>;
  auto one = [&](double* base, int64_t stride, auto single) {
    double x[P], y[P];
    for (int i = 0; i < P; ++i) x[i] = base[i * stride];
    apply<P, Left, Lower, Unit, decltype(single)::value>(c, x, y, seq{});
    for (int i = 0; i < P; ++i)
      if (written<P, Left, Lower, Unit>(i)) base[i * stride] = y[i];
  };
  if (Left) {
    if (n <= 0) return;
    if (ldb == 0) {
      for (int64_t j = 0; j < n; ++j) one(b, 1, std::true_type{});
      return;
    }
    const int64_t s = single_columns<P, Unit>(n), grouped = n - s;
    int64_t j = 0;
    if (grouped >= L) {
      V cv[P][P];
      for (int r = 0; r < P; ++r)
        for (int q = 0; q < P; ++q) cv[r][q] = simd::broadcast<V>(c[r][q]);
      for (; j + L <= grouped; j += L) {
        alignas(64) double t[P][L];
        for (int q = 0; q < L; ++q)
          for (int i = 0; i < P; ++i) t[i][q] = b[i + (j + q) * ldb];
        V x[P], y[P];
        for (int i = 0; i < P; ++i) x[i] = simd::loadu<V>(t[i]);
        apply<P, Left, Lower, Unit, false>(cv, x, y, seq{});
        for (int i = 0; i < P; ++i) simd::storeu(t[i], y[i]);
        for (int q = 0; q < L; ++q)
          for (int i = 0; i < P; ++i)
            if (written<P, Left, Lower, Unit>(i)) b[i + (j + q) * ldb] = t[i][q];
      }
    }
    for (; j < grouped; ++j) one(b + j * ldb, 1, std::false_type{});
    for (; j < n; ++j) one(b + j * ldb, 1, std::true_type{});
  } else {
    if (m <= 0) return;
    int64_t r = 0;
    if (m >= L) {
      V cv[P][P];
      for (int p = 0; p < P; ++p)
        for (int q = 0; q < P; ++q) cv[p][q] = simd::broadcast<V>(c[p][q]);
      for (; r + L <= m; r += L) {
        V x[P], y[P];
        for (int k = 0; k < P; ++k) x[k] = simd::loadu<V>(b + r + k * ldb);
        apply<P, Left, Lower, Unit, false>(cv, x, y, seq{});
        for (int k = 0; k < P; ++k)
          if (written<P, Left, Lower, Unit>(k)) simd::storeu(b + r + k * ldb, y[k]);
      }
    }
    for (; r < m; ++r) one(b + r, ldb, std::false_type{});
  }
}

template <class V, int P, bool Left, bool Lower, bool Unit>
void order_case(bool notrans, bool unit_diag, double alpha, const double* a, int64_t lda,
                int64_t m, int64_t n, int64_t ldb, double* b) {
  double c[P][P] = {};
  const bool scale = alpha != 1.0;
  for (int r = 0; r < P; ++r)
    for (int s = Lower ? 0 : r; s <= (Lower ? r : P - 1); ++s) {
      if (r == s && Unit) continue;
      if (r == s && unit_diag) {
        c[r][s] = alpha;
        continue;
      }
      const double e = notrans ? a[r + s * lda] : a[s + r * lda];
      c[r][s] = scale ? alpha * e : e;
    }
  kernel<V, P, Left, Lower, Unit>(c, m, n, ldb, b);
}

struct sums_form {
  template <class V, int P, bool Left, bool Lower, bool Unit>
  static constexpr dtrmm_small::case_fn* fn = &order_case<V, P, Left, Lower, Unit>;
};

template <class V>
void entry(const char* side, const char* uplo, const char* transa, const char* diag,
           const int64_t* mp, const int64_t* np, const double* alphap, int64_t lda,
           const double* a, int64_t ldb, double* b) {
  dtrmm_small::entry_of<V, sums_form>(side, uplo, transa, diag, mp, np, alphap, lda, a, ldb, b);
}

}  // namespace dtrmm_sums
QVN_TARGET_NS_END
