// Reference programs of the mc STRMM kernels (baseline code, namespace
// qvn::ref): plain loops in the order of roundings the kernels fix. The
// members must agree with them bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "blas3/s/mc/strsm_ref_mc.h"

namespace qvn {
namespace ref {

using strmm_case = strsm_case;

// Right side, B := alpha*B*op(A), order n <= 8 (any order is accepted).
// Coefficients c = A*alpha rounded (A itself when alpha is exactly 1); a
// unit diagonal's term is alpha*b (b itself when alpha is 1). New column j
// sums its terms over k in ascending order (k = j..n-1 for lower N and
// upper T, k = 0..j for upper N and lower T), the first two added, then
// each further one. Order 1 multiplies the column by one factor; order 2
// with a unit diagonal and alpha 1 adds scalar*x to y, skipped when the
// scalar is zero.
inline void strmm_right_small(strmm_case c, char diag, int64_t m, int64_t n, float alpha,
                              const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0) return;
  const bool nonunit = diag == 'N' || diag == 'n';
  const bool one = alpha == 1.0f;
  const bool notrans = c == strmm_case::upper_n || c == strmm_case::lower_n;
  const bool from_left = c == strmm_case::upper_n || c == strmm_case::lower_t;
  auto A = [&](int64_t j, int64_t k) { return notrans ? a[k + j * lda] : a[j + k * lda]; };
  if (n == 1) {
    if (!nonunit && one) return;
    const float s = nonunit ? (one ? a[0] : a[0] * alpha) : alpha;
    for (int64_t i = 0; i < m; ++i) b[i] = s * b[i];
    return;
  }
  if (n == 2 && !nonunit && one) {
    // Upper N and lower T add column 0 into column 1, the others 1 into 0.
    const float s = from_left ? A(1, 0) : A(0, 1);
    const float* x = from_left ? b : b + ldb;
    float* y = from_left ? b + ldb : b;
    if (s == 0.0f) return;
    for (int64_t i = 0; i < m; ++i) {
      const float prod = s * x[i];
      y[i] = y[i] + prod;
    }
    return;
  }
  float old[64];
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t k = 0; k < n && k < 64; ++k) old[k] = b[i + k * ldb];
    for (int64_t j = 0; j < n; ++j) {
      const int64_t k0 = from_left ? 0 : j, k1 = from_left ? j : n - 1;
      float s = 0.0f;
      for (int64_t k = k0; k <= k1; ++k) {
        float term;
        if (k == j && !nonunit) term = one ? old[j] : alpha * old[j];
        else term = (one ? A(j, k) : A(j, k) * alpha) * old[k];
        s = k == k0 ? term : s + term;
      }
      b[i + j * ldb] = s;
    }
  }
}

// Right-side block driver, one diagonal block: steps of four columns (from
// the right when op(A) is upper, i.e. upper N and lower T; from the left
// otherwise), each step's own triangle by the small-order program, then
// one sum S from +0 over the columns k outside the step that its columns
// need, in ascending k, of (alpha*old b(k), rounded; old b(k) when alpha is
// 1) times op(A)(k, c), added to the step's value. n <= 4 is one
// small-order product.
inline void strmm_right_block(strmm_case c, char diag, int64_t m, int64_t n, float alpha,
                              const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 4) return strmm_right_small(c, diag, m, n, alpha, a, lda, b, ldb);
  if (m <= 0) return;
  const bool notrans = c == strmm_case::upper_n || c == strmm_case::lower_n;
  const bool from_right = c == strmm_case::upper_n || c == strmm_case::lower_t;
  auto op = [&](int64_t k, int64_t col) { return notrans ? a[k + col * lda] : a[col + k * lda]; };
  std::vector<float> copy(static_cast<size_t>(n));
  for (int64_t r = 0; r < m; ++r) {
    float* row = b + r;
    for (int64_t k = 0; k < n; ++k)
      copy[k] = alpha == 1.0f ? row[k * ldb] : alpha * row[k * ldb];
    for (int64_t t = 0; t < n; t += 4) {
      // Step columns s .. s+w-1; the columns it needs outside: k0 .. k1-1.
      int64_t s, w, k0, k1;
      if (from_right) {
        const int64_t last = n - 1 - t;
        s = last - 3 > 0 ? last - 3 : 0;
        w = last - s + 1, k0 = 0, k1 = s;
      } else {
        s = t, w = n - t < 4 ? n - t : 4, k0 = s + 4, k1 = n;
      }
      strmm_right_small(c, diag, 1, w, alpha, a + s + s * lda, lda, row + s * ldb, ldb);
      if (k1 <= k0 || w < 4) continue;
      for (int64_t col = s; col < s + w; ++col) {
        float sum = 0.0f;
        for (int64_t k = k0; k < k1; ++k) {
          const float prod = copy[k] * op(k, col);
          sum = sum + prod;
        }
        row[col * ldb] = sum + row[col * ldb];
      }
    }
  }
}

}  // namespace ref
}  // namespace qvn
