// Reference programs of the avx CTRSM pieces, written from their
// arithmetic rules: the coefficients of each (side, uplo, op) case as a
// table of element choices, the reciprocal in double (with the op C
// element taken as (a - 0, 0 - b)), the packed stream in its documented
// order, and the substitution: x_i = r(i)*(b_i - sum c(i, j)*x_j), the
// terms subtracted one at a time in ascending solve order, each as
// re -= cr*xr; re += ci*xi; im -= cr*xi; im -= ci*xr.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "blas3/c/ctrsm_test_ref.h"

namespace ctrsm_avx_ref {

using ctrsm_ref::cx;

// Where c(i, j) and the diagonal of position i come from: rows of the
// packing tables. sel: 0 A(i, j), 1 A(j, i), 2 A(n'-i, n'-j), 3 A(n'-j, n'-i).
struct coef_case {
  char side, uplo, op;
  int sel;
  bool cj, forward;
};
constexpr coef_case k_cases[] = {
    {'L', 'L', 'N', 0, false, true},  {'L', 'U', 'T', 1, false, true},
    {'L', 'U', 'C', 1, true, true},   {'L', 'U', 'N', 2, false, false},
    {'L', 'L', 'T', 3, false, false}, {'L', 'L', 'C', 3, true, false},
    {'R', 'U', 'N', 1, false, true},  {'R', 'L', 'T', 0, false, true},
    {'R', 'L', 'C', 0, true, true},   {'R', 'L', 'N', 3, false, false},
    {'R', 'U', 'T', 2, false, false}, {'R', 'U', 'C', 2, true, false},
};
inline const coef_case& find_case(char side, char uplo, char op) {
  for (const coef_case& c : k_cases)
    if (c.side == side && c.uplo == uplo && c.op == op) return c;
  return k_cases[0];
}

inline float neg_bit(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  u ^= 0x80000000u;
  std::memcpy(&x, &u, 4);
  return x;
}

struct coefs {
  const float* a;
  int64_t lda, n;
  coef_case cs;
  cx at(int64_t i, int64_t j) const { return {a[2 * (i + j * lda)], a[2 * (i + j * lda) + 1]}; }
  cx c(int64_t i, int64_t j) const {
    const int64_t m = n - 1;
    cx v = cs.sel == 0 ? at(i, j) : cs.sel == 1 ? at(j, i) : cs.sel == 2 ? at(m - i, m - j)
                                                                           : at(m - j, m - i);
    if (cs.cj) v.im = neg_bit(v.im);
    return v;
  }
  cx r(int64_t i) const {
    const int64_t k = cs.forward ? i : n - 1 - i;
    cx d = at(k, k);
    if (cs.cj) d = {d.re - 0.0f, 0.0f - d.im};
    const double x = d.re, y = d.im, den = x * x + y * y;
    return {static_cast<float>((x * 1.0 + y * 0.0) / den), static_cast<float>((x * 0.0 - y * 1.0) / den)};
  }
  // Row (left) or column (right) of B that position s solves.
  int64_t line(int64_t s) const { return cs.forward ? s : n - 1 - s; }
};

inline coefs make(char side, char uplo, char op, const float* a, int64_t lda, int64_t n) {
  return {a, lda, n, find_case(side, uplo, op)};
}

// The packed stream: groups of G with panels and diagonal tiles, then the
// trailing positions.
inline std::vector<float> packed(const coefs& k, bool unit, int G) {
  std::vector<float> out;
  auto put = [&](cx v) { out.push_back(v.re), out.push_back(v.im); };
  const int64_t n = k.n, groups = n / G;
  for (int64_t g = 0; g < groups; ++g) {
    for (int64_t j = 0; j < G * g; ++j)
      for (int t = 0; t < G; ++t) put(k.c(G * g + t, j));
    for (int t = 0; t < G; ++t) {
      for (int s = 0; s < t; ++s) put(k.c(G * g + t, G * g + s));
      if (!unit) put(k.r(G * g + t));
    }
  }
  for (int64_t i = G * groups; i < n; ++i) {
    for (int64_t j = 0; j < i; ++j) put(k.c(i, j));
    if (!unit) put(k.r(i));
  }
  return out;
}

inline void msub(cx& a, cx c, cx x) {
  a.re = a.re - c.re * x.re;
  a.re = a.re + c.im * x.im;
  a.im = a.im - c.re * x.im;
  a.im = a.im - c.im * x.re;
}
inline cx dmul(cx r, cx a) { return {r.re * a.re - r.im * a.im, r.im * a.re + r.re * a.im}; }

// The substitution over `count` rows (right) or columns (left) of B.
inline void solve(bool left, const coefs& k, bool unit, int64_t count, float* b, int64_t ldb) {
  const int64_t n = k.n;
  for (int64_t o = 0; o < count; ++o) {
    auto el = [&](int64_t s) {
      const int64_t l = k.line(s);
      return left ? b + 2 * (l + o * ldb) : b + 2 * (o + l * ldb);
    };
    for (int64_t s = 0; s < n; ++s) {
      cx acc = {el(s)[0], el(s)[1]};
      for (int64_t j = 0; j < s; ++j) msub(acc, k.c(s, j), cx{el(j)[0], el(j)[1]});
      if (!unit) acc = dmul(k.r(s), acc);
      el(s)[0] = acc.re, el(s)[1] = acc.im;
    }
  }
}

}  // namespace ctrsm_avx_ref
