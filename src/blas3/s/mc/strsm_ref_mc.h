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

}  // namespace ref
}  // namespace qvn
