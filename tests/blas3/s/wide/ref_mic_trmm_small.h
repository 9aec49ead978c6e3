// Reference program of the in-register small-order STRMM of the avx512_tkr
// target (strmm_small_avx512_tkr): B := alpha*op(A)*B (side L, m <= 10) or
// B := alpha*B*op(A) (side R, n <= 10), in place on caller memory.
//
// alpha == 0 (ordered: -0.0 too, NaN not) clears B to +0.0 without reading
// A. Otherwise the coefficients are prepared once: on the general path
// (diag N, or diag U with alpha != 1, NaN included) the strict triangle is
// alpha*op(A)(i, k) rounded once (the stored value when alpha is exactly
// 1), the diagonal alpha*A(j, j) (diag N; A(j, j) when alpha is 1) or alpha
// (diag U); on the unit path (diag U and alpha exactly 1) the strict
// triangle is used as stored and the diagonal adds the old element u
// unscaled. Order 1: each element becomes the rounded product s*x, or is
// left alone on the unit path.
//
// An output is a sum of t terms c*x numbered p = 0 .. t-1 in increasing k
// (the diagonal an ordinary term on the general path, not a term on the
// unit path), evaluated by a fixed bracketing that depends on t alone: Pp
// the rounded product of term p, Fp(x) = fma(c_p, x_p, x), S(x, y) = x + y.
// The unit path has two columns, by whether the diagonal follows the strict
// terms (side R upper, side L lower) or precedes them (side R lower, side L
// upper). On the unit path the output without strict term is not written.
// One departure: the side-L order-5 columns done by scalar code (all of
// them when n < 5, else the last n mod 16 when that is 1 to 4) evaluate a
// general-path output of 4 terms as S(F0(P2), F1(P3)) and a unit-path
// output of 4 strict terms as S(F0(F2(u)), F1(P3)).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace qvn_test {
namespace sref {

// The bracketing of one output: the general path, or the unit path with the
// diagonal after (diag_last) or before the strict terms; scalar5 the side-L
// order-5 scalar columns.
struct small_eval {
  bool unit, diag_last, scalar5;
};

// One output: terms (c[p], x[p]), p < t, and the unit path's diagonal u.
inline float small_sum(small_eval how, int t, const float* c, const float* x, float u) {
  auto P = [&](int p) { return c[p] * x[p]; };
  auto F = [&](int p, float acc) { return std::fma(c[p], x[p], acc); };
  auto S = [](float a, float b) { return a + b; };
  if (how.scalar5 && t == 4) return how.unit ? S(F(0, F(2, u)), F(1, P(3))) : S(F(0, P(2)), F(1, P(3)));
  if (!how.unit) switch (t) {
      case 1: return P(0);
      case 2: return F(0, P(1));
      case 3: return F(2, F(0, P(1)));
      case 4: return F(3, F(2, F(0, P(1))));
      case 5: return F(4, F(3, F(2, F(0, P(1)))));
      case 6: return F(5, F(4, F(3, F(2, F(0, P(1))))));
      case 7: return S(S(F(3, P(5)), F(4, P(6))), F(0, F(1, P(2))));
      case 8: return S(S(F(0, P(2)), F(1, P(3))), S(F(4, P(6)), F(5, P(7))));
      case 9: return S(S(F(5, P(7)), F(6, P(8))), F(1, S(F(0, P(3)), F(2, P(4)))));
      default: return S(S(S(F(2, P(4)), F(3, P(5))), S(F(6, P(8)), F(7, P(9)))), F(0, P(1)));
    }
  const bool last = how.diag_last;
  switch (t) {
    case 1: return F(0, u);
    case 2: return last ? F(0, F(1, u)) : F(1, F(0, u));
    case 3: return last ? F(0, F(1, F(2, u))) : F(2, F(1, F(0, u)));
    case 4: return last ? S(F(3, F(2, F(0, P(1)))), u) : F(3, F(2, F(1, F(0, u))));
    case 5: return last ? F(0, F(1, F(2, F(3, F(4, u))))) : F(4, F(3, F(2, F(1, F(0, u)))));
    case 6: return S(F(0, F(2, P(4))), F(1, F(3, F(5, u))));
    case 7: return S(S(F(3, F(5, u)), F(4, P(6))), F(0, F(1, P(2))));
    case 8: return S(S(F(0, P(2)), F(1, P(3))), S(F(4, F(6, u)), F(5, P(7))));
    default:
      return last ? S(S(F(5, F(7, u)), F(6, P(8))), F(1, S(F(0, P(3)), F(2, P(4)))))
                  : S(S(F(5, F(7, u)), F(6, P(8))), F(0, S(F(1, P(3)), F(2, P(4)))));
  }
}

// The member's arguments by value (letters as characters, alpha as a float).
inline void strmm_small(char side, char uplo, char transa, char diag, int64_t m, int64_t n,
                        float alpha, const float* a, int64_t lda, float* b, int64_t ldb) {
  auto up = [](char ch) { return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch); };
  side = up(side), uplo = up(uplo), transa = up(transa), diag = up(diag);
  if (alpha == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = 0.0f;
    return;
  }
  const bool left = side == 'L';
  const int64_t ord = left ? m : n, lines = left ? n : m;
  const bool lower = (transa == 'N') == (uplo == 'L');
  const bool unit = diag == 'U' && !(alpha != 1.0f);
  auto opa = [&](int64_t r, int64_t s) { return transa == 'N' ? a[r + s * lda] : a[s + r * lda]; };
  // Coefficient of op(A)(r, s) (r row, s column), prepared once.
  auto coef = [&](int64_t r, int64_t s) -> float {
    if (r == s && diag == 'U') return alpha;
    if (r == s) return alpha == 1.0f ? a[r + r * lda] : alpha * a[r + r * lda];
    return unit || alpha == 1.0f ? opa(r, s) : alpha * opa(r, s);
  };
  if (ord == 1) {
    if (unit) return;
    const float s = coef(0, 0);
    for (int64_t l = 0; l < lines; ++l) {
      float& e = left ? b[l * ldb] : b[l];
      e = s * e;
    }
    return;
  }
  auto in = [&](int64_t r, int64_t s) { return lower ? s <= r : s >= r; };
  const bool diag_last = left ? lower : !lower;
  const int64_t rem = n % 16;
  for (int64_t l = 0; l < lines; ++l) {
    auto at = [&](int64_t k) -> float& { return left ? b[k + l * ldb] : b[l + k * ldb]; };
    std::vector<float> x(static_cast<size_t>(ord)), y(static_cast<size_t>(ord));
    for (int64_t k = 0; k < ord; ++k) x[k] = at(k);
    const bool scalar5 = left && ord == 5 && (n < 5 || (rem >= 1 && rem <= 4 && l >= n - rem));
    std::vector<bool> write(static_cast<size_t>(ord), false);
    for (int64_t o = 0; o < ord; ++o) {
      float cs[10], xs[10];
      int t = 0;
      for (int64_t k = 0; k < ord; ++k) {
        // Side L: op(A)(o, k) x(k); side R: x(k) op(A)(k, o).
        const bool term = left ? in(o, k) : in(k, o);
        if (!term || (unit && k == o)) continue;
        cs[t] = left ? coef(o, k) : coef(k, o), xs[t] = x[k], ++t;
      }
      if (t == 0) continue;
      y[o] = small_sum({unit, diag_last, scalar5}, t, cs, xs, x[o]);
      write[o] = true;
    }
    for (int64_t o = 0; o < ord; ++o)
      if (write[o]) at(o) = y[o];
  }
}

}  // namespace sref
}  // namespace qvn_test
