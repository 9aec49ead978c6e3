// Scalar reference of the unblocked real Cholesky kernels, written element
// by element: which terms each entry receives, in which order, and which of
// them are fused.
#pragma once

#include <cmath>
#include <cstdint>

#include "blas1/level1_entry.h"
#include "blas2/level2.h"

namespace chol2_ref {

enum class form { calling, inline_plain, inline_avx2 };

// 1-based element access.
struct mat {
  float* a;
  int64_t lda;
  float& operator()(int64_t i, int64_t j) const { return a[(i - 1) + (j - 1) * lda]; }
};

inline float minus_product(float t, float x, float y) { return t - x * y; }

// Calling form: the dot product is formed by the dot-product service and
// subtracted once; the row (column) update is the matrix-vector service's,
// applied after the pivot passed; the scaling is the scaling service's.
inline int64_t calling(bool upper, int64_t n, mat A) {
  const int64_t one = 1;
  const float m1 = -1.0f, p1 = 1.0f;
  for (int64_t j = 1; j <= n; ++j) {
    const int64_t jm = j - 1, rest = n - j;
    const float d = A(j, j) - (upper ? qvn::SDOT(&jm, &A(1, j), &one, &A(1, j), &one)
                                     : qvn::SDOT(&jm, &A(j, 1), &A.lda, &A(j, 1), &A.lda));
    if (!(d > 0.0f)) {
      A(j, j) = d;
      return j;
    }
    A(j, j) = std::sqrt(d);
    if (j == n) break;
    const float r = 1.0f / A(j, j);
    if (upper) {
      qvn::sgemv_call("T", &jm, &rest, &m1, &A(1, j + 1), &A.lda, &A(1, j), &one, &p1,
                      &A(j, j + 1), &A.lda);
      qvn::SSCAL(&rest, &r, &A(j, j + 1), &A.lda);
    } else {
      qvn::sgemv_call("N", &rest, &jm, &m1, &A(j + 1, 1), &A.lda, &A(j, 1), &A.lda, &p1,
                      &A(j + 1, j), &one);
      qvn::SSCAL(&rest, &r, &A(j + 1, j), &one);
    }
  }
  return 0;
}

// Inline upper: row i, column c gets A(i,c) - sum_{k<i} A(k,i) A(k,c) in
// ascending k; avx2 fuses the last term of an odd count in the columns past
// the last group of four (columns counted from the diagonal).
inline int64_t inline_upper(bool avx2, int64_t n, mat A) {
  for (int64_t i = 1; i <= n; ++i) {
    for (int64_t c = i; c <= n; ++c) {
      const bool single = (c - i) >= ((n - i + 1) / 4) * 4;
      float t = A(i, c);
      for (int64_t k = 1; k < i; ++k) {
        if (avx2 && single && (i - 1) % 2 == 1 && k == i - 1)
          t = std::fma(-A(k, i), A(k, c), t);
        else
          t = minus_product(t, A(k, i), A(k, c));
      }
      A(i, c) = t;
    }
    const float d = A(i, i);
    if (!(d > 0.0f)) return i;
    A(i, i) = std::sqrt(d);
    for (int64_t c = i + 1; c <= n; ++c) A(i, c) = A(i, c) * (1.0f / A(i, i));
  }
  return 0;
}

// Inline lower: rows s = j..n of column j; avx2 below order 50 fuses every
// term, except that the last (n-j+1) mod 4 rows take each group of four
// columns k..k+3 as P - Q, P = -(m1 x1 + (m3 x3 - D)), Q = m2 x2 + m4 x4.
inline int64_t inline_lower(bool avx2, int64_t n, mat A) {
  const bool fused = avx2 && n < 50;
  for (int64_t j = 1; j <= n; ++j) {
    for (int64_t s = j; s <= n; ++s) {
      const bool single = (s - j) >= ((n - j + 1) / 4) * 4;
      float t = A(s, j);
      int64_t k = 1;
      if (fused) {
        for (; k + 3 < j; k += 4) {
          if (single) {
            const float inner = std::fma(A(j, k + 2), A(s, k + 2), -t);
            const float P = -std::fma(A(j, k), A(s, k), inner);
            const float m4x4 = A(j, k + 3) * A(s, k + 3);
            const float Q = std::fma(A(j, k + 1), A(s, k + 1), m4x4);
            t = P - Q;
          } else {
            for (int64_t u = k; u < k + 4; ++u) t = std::fma(-A(j, u), A(s, u), t);
          }
        }
        for (; k < j; ++k) t = std::fma(-A(j, k), A(s, k), t);
      } else {
        for (; k < j; ++k) t = minus_product(t, A(j, k), A(s, k));
      }
      A(s, j) = t;
    }
    const float d = A(j, j);
    if (!(d > 0.0f)) return j;
    A(j, j) = std::sqrt(d);
    for (int64_t s = j + 1; s <= n; ++s) A(s, j) = A(s, j) * (1.0f / A(j, j));
  }
  return 0;
}

inline int64_t factor(form f, bool upper, int64_t n, float* a, int64_t lda) {
  const mat A{a, lda};
  if (f == form::calling) return calling(upper, n, A);
  return upper ? inline_upper(f == form::inline_avx2, n, A)
               : inline_lower(f == form::inline_avx2, n, A);
}

}  // namespace chol2_ref
