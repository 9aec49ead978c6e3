// Scalar reference program of the avx512 in-register DTRMM for triangles
// of order 1 to 10, for the tests. The association of every sum is taken
// from its written form (Pq the rounded product of term q, Fq(x) term q
// fused onto x, b the old value, + a rounded addition), which this program
// parses and evaluates as it stands.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qvn {
namespace ref {

template <class F>
struct sum_form {
  const F* c;  // coefficient of term q
  const F* x;  // value of term q
  F b;
  const char* s;
  F expr() {
    F v = term();
    while (*s == ' ' || *s == '+') {
      if (*s == ' ') {
        ++s;
        continue;
      }
      ++s;
      const F w = term();
      v = v + w;
    }
    return v;
  }
  F term() {
    while (*s == ' ') ++s;
    if (*s == 'b') {
      ++s;
      return b;
    }
    if (*s == '(') {
      ++s;
      const F v = expr();
      ++s;  // ')'
      return v;
    }
    const char op = *s++;
    const int q = *s++ - '0';
    if (op == 'P') return c[q] * x[q];
    ++s;  // '('
    const F v = expr();
    ++s;  // ')'
    return std::fma(c[q], x[q], v);
  }
};

// The written form of a sum of t terms. unit_b: the unit kernel of a lower
// side-L or an upper side-R triangle; single: a side-L column of the
// single-column loop, of the given order.
inline std::string sums_form(int t, bool unit, bool lower, bool left, bool single, int order) {
  if (single && left) {
    struct ex {
      bool unit, lower;
      int t, lo, hi;
      const char* f;
    };
    static const ex table[] = {
        {false, false, 4, 4, 4, "F1(P2) + F0(P3)"},
        {false, false, 4, 5, 6, "F0(P2) + F1(P3)"},
        {false, false, 4, 7, 7, "F3(P1) + F2(P0)"},
        {false, false, 6, 6, 6, "F1(F2(P4)) + F0(F3(P5))"},
        {false, false, 6, 7, 7, "F5(F3(P1)) + F4(F2(P0))"},
        {false, false, 7, 7, 7, "(F6(P4) + F5(P3)) + F2(F0(P1))"},
        {false, true, 4, 4, 7, "F0(P2) + F1(P3)"},
        {false, true, 6, 6, 7, "F0(F2(P4)) + F1(F3(P5))"},
        {true, false, 5, 5, 6, "F1(F3(b)) + F2(P4)"},
        {true, false, 5, 7, 9, "F4(F2(b)) + F3(P1)"},
        {true, false, 7, 7, 9, "F6(F4(P2)) + F5(F3(F1(b)))"},
        {true, false, 8, 8, 9, "(F7(F5(b)) + F6(P4)) + F3(F2(P1))"},
        {true, false, 9, 9, 9, "(F8(F6(b)) + F7(P5)) + (F4(P2) + F3(P1))"},
        {true, true, 5, 5, 9, "F4(F2(b)) + F3(P1)"},
    };
    for (const ex& e : table)
      if (e.unit == unit && e.lower == lower && e.t == t && order >= e.lo && order <= e.hi)
        return e.f;
  }
  // The unit kernel's two columns: side L with op(A) upper reads like side
  // R with op(A) lower.
  const bool col_a = left ? !lower : lower;
  if (!unit) {
    static const char* longs[] = {
        "(F3(P5) + F4(P6)) + F0(F1(P2))", "(F4(P6) + F5(P7)) + (F0(P2) + F1(P3))",
        "F1(F0(P3) + F2(P4)) + (F5(P7) + F6(P8))",
        "((F6(P8) + F7(P9)) + (F2(P4) + F3(P5))) + F0(P1)"};
    if (t >= 7) return longs[t - 7];
    if (t == 1) return "P0";
    std::string f = "F0(P1)";
    for (int q = 2; q < t; ++q) f = "F" + std::to_string(q) + "(" + f + ")";
    return f;
  }
  static const char* long_a[] = {"F1(F3(P5)) + F2(F4(F6(b)))",
                                 "(F4(F6(b)) + F5(P7)) + F1(F2(P3))",
                                 "(F5(F7(b)) + F6(P8)) + (F1(P3) + F2(P4))",
                                 "F1(F2(P4) + F3(P5)) + (F6(F8(b)) + F7(P9))"};
  static const char* long_b[] = {"F6(F4(P2)) + F5(F3(F1(b)))",
                                 "(F4(F2(b)) + F3(P1)) + F7(F6(P5))",
                                 "(F4(F2(b)) + F3(P1)) + (F8(P6) + F7(P5))",
                                 "F8(F9(P6) + F7(P5)) + (F4(F2(b)) + F3(P1))"};
  if (t >= 7) return col_a ? long_a[t - 7] : long_b[t - 7];
  if (t == 1) return "b";
  if (t == 5 && !col_a) return left ? "b + F1(F2(F4(P3)))" : "F1(F2(F4(P3))) + b";
  std::string f = "F1(b)";
  for (int q = 2; q < t; ++q) f = "F" + std::to_string(q) + "(" + f + ")";
  return f;
}

// Letters decoded: side 'L'/'R', uplo 'U'/'L', trans 'N'/'T', diag 'N'/'U'.
template <class F>
inline void dtrmm_small_sums(char side, char uplo, char trans, char diag, int64_t m, int64_t n,
                             F alpha, const F* a, int64_t lda, F* b, int64_t ldb) {
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = 0.0;
    return;
  }
  const bool left = side == 'L';
  const int p = static_cast<int>(left ? m : n);
  if (p < 1 || p > 10) return;
  const bool unit = diag == 'U' && alpha == 1.0;
  if (p == 1 && unit) return;
  const bool lower = (trans == 'N') == (uplo == 'L');
  auto opa = [&](int r, int s) { return trans == 'N' ? a[r + s * lda] : a[s + r * lda]; };
  auto coef = [&](int r, int s) {
    if (r == s && diag == 'U') return alpha;
    return alpha == 1.0 ? opa(r, s) : alpha * opa(r, s);
  };
  // Columns (side L) that the single-column loop takes.
  int64_t singles = 0;
  if (left) {
    int64_t w = 0;
    if ((p >= 3 && p <= 7) || (p == 8 && unit)) w = 2;
    if (p == 9 && unit) w = 4;
    if (ldb == 0) singles = n;
    else if (w) singles = n % w;
  }
  const int64_t lines = left ? n : m;
  for (int64_t l = 0; l < lines; ++l) {
    const bool single = left && l >= n - singles;
    F* base = left ? (ldb == 0 ? b : b + l * ldb) : b + l;
    const int64_t stride = left ? 1 : ldb;
    std::vector<F> x(static_cast<size_t>(p)), y(static_cast<size_t>(p));
    for (int k = 0; k < p; ++k) x[k] = base[k * stride];
    for (int i = 0; i < p; ++i) {
      const int t = left == lower ? i + 1 : p - i;
      F cq[10], xq[10];
      for (int q = 0; q < t; ++q) {
        int k;
        if (left) k = unit ? (lower ? i - q : i + q) : (lower ? q : i + q);
        else k = unit ? (lower ? i + q : i - q) : (lower ? i + q : q);
        cq[q] = (unit && q == 0) ? 0.0 : (left ? coef(i, k) : coef(k, i));
        xq[q] = x[k];
      }
      const std::string f = sums_form(t, unit, lower, left, single, p);
      sum_form<F> e{cq, xq, x[i], f.c_str()};
      y[i] = e.expr();
    }
    for (int i = 0; i < p; ++i) {
      const int t = left == lower ? i + 1 : p - i;
      if (!(unit && t == 1)) base[i * stride] = y[i];
    }
  }
}

}  // namespace ref
}  // namespace qvn
