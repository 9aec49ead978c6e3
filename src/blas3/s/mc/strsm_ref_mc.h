// Reference programs of the mc STRSM kernels (baseline code, namespace
// qvn::ref): plain loops in the order of roundings the kernels fix, one per
// arithmetic form. The members must agree with them bit for bit.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

enum class strsm_case { upper_n, lower_n, upper_t, lower_t };

// Right side, X*op(A) = alpha*B, one row at a time. Columns are solved
// first to last when op(A) is upper (upper N, lower T), last to first
// otherwise; each column takes alpha*b (b itself when alpha is exactly 1),
// loses the products of the columns solved before it in the order they were
// solved, each product rounded, and is divided by its diagonal entry last.
inline void strsm_right_small(strsm_case c, char diag, int64_t m, int64_t n, float alpha,
                              const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0 || m <= 0) return;
  const bool unit = diag == 'U' || diag == 'u';
  const bool scale = !(alpha == 1.0f);
  const bool forward = c == strsm_case::upper_n || c == strsm_case::lower_t;
  const bool notrans = c == strsm_case::upper_n || c == strsm_case::lower_n;
  auto coef = [&](int64_t j, int64_t k) { return notrans ? a[k + j * lda] : a[j + k * lda]; };
  for (int64_t r = 0; r < m; ++r) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = forward ? s : n - 1 - s;
      float t = b[r + j * ldb];
      if (scale) t = alpha * t;
      for (int64_t p = 0; p < s; ++p) {
        const int64_t k = forward ? p : n - 1 - p;
        const float prod = coef(j, k) * b[r + k * ldb];
        t = t - prod;
      }
      if (!unit) t = t / a[j + j * lda];
      b[r + j * ldb] = t;
    }
  }
}

// Right-side panel driver of one diagonal block (n <= 128 columns): steps
// of four columns in the direction of the substitution. The first step is
// the small-order solve with alpha. Every later column j first becomes
// alpha*b (b when alpha is exactly 1) plus one sum S, where S starts at +0
// and adds (-x(k))*coefficient(j, k), each product rounded, over the columns
// k solved in earlier steps in increasing column order; then its step is
// solved by the small-order program with factor 1. n < 5 is one small-order
// solve. The one exception is the blocked GEMM's own: in a row block of
// 8q + 1 rows, the last row of an update narrower than 4 columns sums its
// products in eight partial sums (see below).
inline void strsm_right_panel(strsm_case c, char diag, int64_t m, int64_t n, float alpha,
                              const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n < 5) return strsm_right_small(c, diag, m, n, alpha, a, lda, b, ldb);
  if (m <= 0) return;
  const bool forward = c == strsm_case::upper_n || c == strsm_case::lower_t;
  const bool notrans = c == strsm_case::upper_n || c == strsm_case::lower_n;
  auto coef = [&](int64_t j, int64_t k) { return notrans ? a[k + j * lda] : a[j + k * lda]; };
  const bool scale = !(alpha == 1.0f);
  // (first column, width, first solved column, count solved) per step.
  struct st { int64_t s, w, k0, k; };
  st steps[40];
  int ns = 0;
  if (forward)
    for (int64_t s = 0; s < n; s += 4) steps[ns++] = {s, n - s < 4 ? n - s : 4, 0, s};
  else
    for (int64_t o = n - 1; o >= 0; o -= 4) {
      const int64_t s = o - 3 > 0 ? o - 3 : 0;
      steps[ns++] = {s, o - s + 1, o + 1, n - 1 - o};
    }
  for (int64_t r = 0; r < m; ++r) {
    float* row = b + r;
    for (int i = 0; i < ns; ++i) {
      const st& p = steps[i];
      if (i > 0)
        for (int64_t j = p.s; j < p.s + p.w; ++j) {
          float t = row[j * ldb];
          if (scale) t = alpha * t;
          auto prod = [&](int64_t t) { return -row[(p.k0 + t) * ldb] * coef(j, p.k0 + t); };
          float sum = 0.0f;
          const int64_t blk = r / 1024 * 1024, mb = m - blk < 1024 ? m - blk : 1024;
          if (p.w < 4 && mb % 8 == 1 && r == blk + mb - 1) {
            // The GEMM's lone leftover row of a narrow update: eight
            // partial sums over the first 8*(k/8) products (product t in sum
            // t mod 8), added left to right, then the rest from the last down.
            const int64_t k8 = p.k / 8 * 8;
            float part[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (int64_t t = 0; t < k8; ++t) part[t % 8] = part[t % 8] + prod(t);
            if (k8 > 0) {
              sum = part[0];
              for (int u = 1; u < 8; ++u) sum = sum + part[u];
            }
            for (int64_t t = p.k - 1; t >= k8; --t) sum = sum + prod(t);
          } else {
            for (int64_t t = 0; t < p.k; ++t) sum = sum + prod(t);
          }
          row[j * ldb] = t + sum;
        }
      strsm_right_small(c, diag, 1, p.w, i == 0 ? alpha : 1.0f, a + p.s + p.s * lda, lda,
                        row + p.s * ldb, ldb);
    }
  }
}

}  // namespace ref
}  // namespace qvn
