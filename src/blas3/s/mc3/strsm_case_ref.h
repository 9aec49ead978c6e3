// Scalar reference programs of the small-triangle STRSM kernels of the mc3
// target, element by element in the order each kernel fixes. Baseline code
// (namespace qvn::ref) for the tests.
//
// Right side (X*op(A) = alpha*B, A of order n), one row at a time; b_j the
// row's entries, x_j the results, alpha applied only when it is not 1,
// c(k, j) the element of op(A):
//   n <= 8: x_j = (alpha*b_j - terms of the columns solved before j, in
//     the order they were solved) / c(j, j); columns first to last when
//     op(A) is upper, last to first when lower. Unit diagonal with alpha 1:
//     rows from 4*floor(m/4) on compute the last column with the term of
//     column n-2 first (upper/op A at n = 4..8; lower/op A^T at n = 4).
//   n >= 9: the diagonal as r_j = 1/c(j, j), a product last;
//     upper/A   terms k rising, alpha first;
//     lower/A   columns last to first, terms k rising, alpha first;
//     upper/A^T columns last to first, terms k falling, alpha last;
//     lower/A^T columns first to last, terms k rising, alpha last.
// Left side (op(A)*X = B, alpha not read), one column at a time, rows in
// pairs (see the kernels).
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

enum class strsm_right_case { upper_n, upper_t, lower_n, lower_t };

inline void strsm_case_right_ref(strsm_right_case kc, char diag, int64_t m, int64_t n, float alpha,
                                 const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0 || m <= 0) return;
  const bool unit = diag == 'U' || diag == 'u';
  const bool scale = !(alpha == 1.0f);
  const bool trans = kc == strsm_right_case::upper_t || kc == strsm_right_case::lower_t;
  const bool upper_op = kc == strsm_right_case::upper_n || kc == strsm_right_case::lower_t;
  auto c = [&](int64_t k, int64_t j) { return trans ? a[j + k * lda] : a[k + j * lda]; };
  for (int64_t i = 0; i < m; ++i) {
    float x[64];
    for (int64_t j = 0; j < n; ++j) x[j] = b[i + j * ldb];
    const bool single = i >= m / 4 * 4;
    const bool exc = unit && !scale && single &&
                     ((kc == strsm_right_case::upper_n && n >= 4 && n <= 8) ||
                      (kc == strsm_right_case::lower_t && n == 4));
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = upper_op ? s : n - 1 - s;
      float t = x[j];
      const bool alpha_last = n >= 9 && trans;
      if (scale && !alpha_last) t = alpha * t;
      if (n <= 8) {
        if (exc && j == n - 1) {
          t = t - c(n - 2, j) * x[n - 2];
          for (int64_t k = 0; k < n - 2; ++k) t = t - c(k, j) * x[k];
        } else if (upper_op) {
          for (int64_t k = 0; k < j; ++k) t = t - c(k, j) * x[k];
        } else {
          for (int64_t k = n - 1; k > j; --k) t = t - c(k, j) * x[k];
        }
        if (!unit) t = t / c(j, j);
      } else {
        if (kc == strsm_right_case::upper_t) {
          for (int64_t k = n - 1; k > j; --k) t = t - c(k, j) * x[k];
        } else {
          const int64_t lo = upper_op ? 0 : j + 1, hi = upper_op ? j : n;
          for (int64_t k = lo; k < hi; ++k) t = t - c(k, j) * x[k];
        }
        if (!unit) t = t * (1.0f / c(j, j));
      }
      x[j] = t;  // unscaled when alpha comes last: the others use it so
    }
    for (int64_t j = 0; j < n; ++j) {
      const bool alpha_last = n >= 9 && trans;
      b[i + j * ldb] = (scale && alpha_last) ? alpha * x[j] : x[j];
    }
  }
}

// t minus the c terms x[k]*y[k], k rising, in one of two groupings: G = 4,
// one 4-lane sum (lane 0 from t) combined (l0 + l2) + (l1 + l3); G = 8,
// two 4-lane sums added lane by lane and combined the same way; fewer than
// G terms, and the terms after the last group, one at a time.
template <int G>
float strsm_lanes_minus(float t, const float* x, const float* y, int64_t c) {
  int64_t k = 0;
  if (c >= G) {
    float l[4] = {t, 0.0f, 0.0f, 0.0f}, h[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int64_t groups = c / G;
    for (int64_t g = 0; g < groups; ++g)
      for (int e = 0; e < G; ++e) {
        const int64_t idx = g * G + e;
        if (e < 4) l[e] = l[e] - x[idx] * y[idx];
        else h[e - 4] = h[e - 4] - x[idx] * y[idx];
      }
    if (G == 8)
      for (int e = 0; e < 4; ++e) l[e] = l[e] + h[e];
    t = (l[0] + l[2]) + (l[1] + l[3]);
    k = groups * G;
  }
  for (; k < c; ++k) t = t - x[k] * y[k];
  return t;
}

inline void strsm_case_left_ref(bool upper, bool trans, char diag, int64_t m, int64_t n,
                                const float* a, int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  const bool unit = diag == 'U' || diag == 'u';
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  for (int64_t j = 0; j < n; ++j) {
    float* x = b + j * ldb;
    const bool block = j < n / 4 * 4;
    if (!trans) {
      // Every unsolved row takes the products of the solved rows in the
      // order they were solved; in the unit-diagonal block path of the
      // upper kernel the rows below 4*floor(q/4) take each pair's second
      // row first.
      for (int64_t s = 0; s < m; ++s) {
        const int64_t p = upper ? m - 1 - s : s;
        if (!unit) x[p] = x[p] / A(p, p);
        const bool first_of_pair = block && s % 2 == 0 && s + 1 < m;
        if (first_of_pair) {
          const int64_t q = upper ? p - 1 : p + 1;
          x[q] = x[q] - x[p] * A(q, p);
          if (!unit) x[q] = x[q] / A(q, q);
          const int64_t lo = upper ? 0 : q + 1, hi = upper ? q : m;
          for (int64_t i = lo; i < hi; ++i) {
            if (upper && unit && i < q / 4 * 4)
              x[i] = (x[i] - x[q] * A(i, q)) - x[p] * A(i, p);
            else
              x[i] = (x[i] - x[p] * A(i, p)) - x[q] * A(i, q);
          }
          ++s;
        } else {
          const int64_t lo = upper ? 0 : p + 1, hi = upper ? p : m;
          for (int64_t i = lo; i < hi; ++i) x[i] = x[i] - x[p] * A(i, p);
        }
      }
    } else {
      for (int64_t s = 0; s + 1 < m; s += 2) {
        const int64_t p = upper ? s : m - 1 - s, q = upper ? p + 1 : p - 1;
        const int64_t s0 = upper ? 0 : p + 1;
        float ap = strsm_lanes_minus<4>(x[p], &a[s0 + p * lda], x + s0, s);
        float aq = strsm_lanes_minus<4>(x[q], &a[s0 + q * lda], x + s0, s);
        if (!unit) ap = ap / A(p, p);
        x[p] = ap;
        aq = aq - A(p, q) * ap;
        if (!unit) aq = aq / A(q, q);
        x[q] = aq;
      }
      if (m % 2 == 1) {
        const int64_t r = upper ? m - 1 : 0, s0 = upper ? 0 : 1;
        float v = block ? strsm_lanes_minus<4>(x[r], &a[s0 + r * lda], x + s0, m - 1)
                        : strsm_lanes_minus<8>(x[r], &a[s0 + r * lda], x + s0, m - 1);
        if (!unit) v = v / A(r, r);
        x[r] = v;
      }
    }
  }
}

}  // namespace ref
}  // namespace qvn
