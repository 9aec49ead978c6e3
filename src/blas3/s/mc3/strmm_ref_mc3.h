// Scalar reference programs of the mc3 STRMM kernels, element by element in
// the order each fixes. Baseline code (namespace qvn::ref) for the tests.
//
// Right side, B := alpha*B*op(A), one row at a time, every product of an
// entry value; c(k, j) = alpha*op(A)(k, j) (op(A) itself when alpha is 1 in
// orders up to 8), s(j) = alpha*A(j, j) or alpha (unit):
//   n = 1: s*b (b itself for unit, alpha 1).
//   n = 2..8: upper_n, lower_t: products of k < j rising, the diagonal term
//     last; lower_n, upper_t: diagonal term first, products of k > j
//     rising. Unit with alpha 1: the diagonal term is b_j and one column
//     (0 for upper_n/lower_t, n-1 otherwise) keeps its entry value; in
//     single rows (past the last whole row block) of upper_n at n = 5..8 the columns
//     j >= 4 start with (p0 + p1) + (p2 + p3).
//   n >= 9: s(j)*b_j first (b_j when upper_n is unit with alpha 1, or when
//     s(j) is 1 in the transposed members), then k rising (k falling for
//     lower_t).
// Left side, B := op(A)*B, alpha not read: see strmm_case_left_ref.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

enum class strmm_right_case { upper_n, lower_n, upper_t, lower_t };

// Returns false for the one shape whose bits depend on the level-1 axpy of
// the current processor (n = 2, unit, alpha 1); b is then left alone.
// rows: the height of the row blocks (4 on mc3, 8 on avx); the rows from
// rows*floor(m/rows) on are the single rows.
inline bool strmm_right_small_ref(strmm_right_case kc, char diag, int64_t m, int64_t n,
                                  float alpha, const float* a, int64_t lda, float* b,
                                  int64_t ldb, int64_t rows = 4) {
  using K = strmm_right_case;
  if (n <= 0 || m <= 0) return true;
  const bool nonunit = diag == 'N' || diag == 'n';
  const bool one = alpha == 1.0f;
  const bool trans = kc == K::upper_t || kc == K::lower_t;
  const bool before = kc == K::upper_n || kc == K::lower_t;
  if (n == 2 && !nonunit && one) return false;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto op = [&](int64_t k, int64_t j) { return trans ? A(j, k) : A(k, j); };
  for (int64_t i = 0; i < m; ++i) {
    float x[64], y[64];
    for (int64_t j = 0; j < n; ++j) x[j] = b[i + j * ldb];
    const bool single = i >= m / rows * rows;
    for (int64_t j = 0; j < n; ++j) {
      const float s = nonunit ? alpha * A(j, j) : alpha;
      float v;
      if (n == 1) {
        v = nonunit ? (one ? A(0, 0) : s) * x[0] : (one ? x[0] : alpha * x[0]);
      } else if (n <= 8) {
        const float dterm = (!nonunit && one) ? x[j] : (nonunit ? (one ? A(j, j) : s) : alpha) * x[j];
        auto p = [&](int64_t k) { return (one ? op(k, j) : alpha * op(k, j)) * x[k]; };
        if (before) {
          if (j == 0) {
            v = dterm;
          } else {
            int64_t k0;
            if (kc == K::upper_n && !nonunit && one && single && n >= 5 && j >= 4) {
              v = (p(0) + p(1)) + (p(2) + p(3));
              k0 = 4;
            } else {
              v = p(0);
              k0 = 1;
            }
            for (int64_t k = k0; k < j; ++k) v = v + p(k);
            v = v + dterm;
          }
        } else {
          v = dterm;
          for (int64_t k = j + 1; k < n; ++k) v = v + p(k);
        }
      } else {
        const bool skip = kc == K::upper_n ? (!nonunit && one) : kc == K::lower_n ? false : s == 1.0f;
        v = skip ? x[j] : s * x[j];
        auto p = [&](int64_t k) { return (alpha * op(k, j)) * x[k]; };
        if (kc == K::lower_t) {
          for (int64_t k = j - 1; k >= 0; --k) v = v + p(k);
        } else if (before) {
          for (int64_t k = 0; k < j; ++k) v = v + p(k);
        } else {
          for (int64_t k = j + 1; k < n; ++k) v = v + p(k);
        }
      }
      y[j] = v;
    }
    for (int64_t j = 0; j < n; ++j) b[i + j * ldb] = y[j];
  }
  return true;
}

// v plus the c terms x[k]*y[k], k rising: G = 4 one 4-lane sum; G = 8 two
// 4-lane sums over groups of 8 added lane by lane; G = -8 one 4-lane sum
// fed both halves of each group of 8. Lanes combined (l0 + l2) + (l1 + l3);
// the rest one by one.
template <int G>
float strmm_lanes_plus(float v, const float* x, const float* y, int64_t c) {
  const int g = G < 0 ? -G : G;
  int64_t k = 0;
  if (c >= g) {
    float l[4] = {v, 0, 0, 0}, h[4] = {0, 0, 0, 0};
    for (int64_t q = 0; q < c / g; ++q)
      for (int e = 0; e < g; ++e) {
        const int64_t idx = q * g + e;
        if (e < 4) l[e] = l[e] + x[idx] * y[idx];
        else if (G == 8) h[e - 4] = h[e - 4] + x[idx] * y[idx];
        else l[e - 4] = l[e - 4] + x[idx] * y[idx];
      }
    if (G == 8)
      for (int e = 0; e < 4; ++e) l[e] = l[e] + h[e];
    v = (l[0] + l[2]) + (l[1] + l[3]);
    k = c / g * g;
  }
  for (; k < c; ++k) v = v + x[k] * y[k];
  return v;
}

// The left leaf kernels, one column at a time (block path for the columns
// of whole blocks of four).
inline void strmm_case_left_ref(bool upper, bool trans, char diag, int64_t m, int64_t n,
                                const float* a, int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  const bool unit = diag == 'U' || diag == 'u';
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  for (int64_t j = 0; j < n; ++j) {
    const bool block = j < n / 4 * 4;
    float e[64], r[64];
    for (int64_t i = 0; i < m; ++i) e[i] = b[i + j * ldb];
    auto d = [&](int64_t i) { return unit ? e[i] : e[i] * A(i, i); };
    if (!trans) {
      // Row i: d_i, then the terms of the rows finished after it.
      for (int64_t i = 0; i < m; ++i) r[i] = 0;
      if (!block) {
        for (int64_t s = 0; s < m; ++s) {
          const int64_t k = upper ? s : m - 1 - s;
          const int64_t lo = upper ? 0 : k + 1, hi = upper ? k : m;
          for (int64_t i = lo; i < hi; ++i) r[i] = r[i] + e[k] * A(i, k);
          r[k] = d(k);
        }
      } else {
        for (int64_t s = 0; s + 1 < m; s += 2) {
          const int64_t p = upper ? s : m - 1 - s, q = upper ? p + 1 : p - 1;
          r[p] = d(p) + e[q] * A(p, q);
          r[q] = d(q);
          const int64_t lo = upper ? 0 : p + 1, cnt = upper ? p : m - 1 - p;
          const int64_t lower_row = upper ? p : q, higher_row = upper ? q : p;
          for (int64_t i = lo; i < lo + cnt; ++i) {
            if (i - lo < cnt / 4 * 4) {
              const int64_t f = unit ? higher_row : lower_row, g = unit ? lower_row : higher_row;
              r[i] = (r[i] + e[f] * A(i, f)) + e[g] * A(i, g);
            } else {
              r[i] = r[i] + (e[p] * A(i, p) + e[q] * A(i, q));
            }
          }
        }
        if (m % 2) {
          const int64_t k = upper ? m - 1 : 0;
          r[k] = d(k);
          for (int64_t i = 0; i < m; ++i)
            if (i != k) r[i] = r[i] + e[k] * A(i, k);
        }
      }
    } else {
      for (int64_t s = 0; s + 1 < m; s += 2) {
        const int64_t p = upper ? m - 1 - s : s, q = upper ? p - 1 : p + 1;
        const int64_t s0 = upper ? 0 : q + 1, c = upper ? q : m - 1 - q;
        const int64_t lo_row = upper ? q : p;
        auto run = [&](int64_t row, float v) {
          const float* ar = &a[s0 + row * lda];
          if (block) return strmm_lanes_plus<4>(v, ar, e + s0, c);
          return row == lo_row ? strmm_lanes_plus<8>(v, ar, e + s0, c)
                               : strmm_lanes_plus<-8>(v, ar, e + s0, c);
        };
        if (upper && !unit) {
          r[q] = d(q) + run(q, 0.0f);
          r[p] = d(p) + (e[q] * A(q, p) + run(p, 0.0f));
        } else if (upper) {
          r[q] = run(q, e[q]);
          r[p] = run(p, e[p]) + e[q] * A(q, p);
        } else {
          r[q] = run(q, d(q));
          r[p] = run(p, d(p) + e[q] * A(q, p));
        }
      }
      if (m % 2) r[upper ? 0 : m - 1] = d(upper ? 0 : m - 1);
    }
    for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = r[i];
  }
}

}  // namespace ref
}  // namespace qvn
