// The unblocked real Cholesky kernels (orders from 17 in practice), one
// template per form, instantiated by each CPU target.
//
// Calling form: each row of U (or column of L) takes its diagonal from a dot
// product, its update from one matrix-vector product and its scaling from
// the scaling service, so the sums are grouped as those services group them;
// the update is applied only after the pivot passed.
// Inline form: every element is brought up to date by its own sum in
// ascending k (products rounded, then subtracted, unless the target fuses
// the terms named below) before the pivot is tested, so a failing row or
// column keeps its updated, unscaled values.
// Included once by each CPU target's file; everything here lands in that
// target's namespace.
#pragma once

#include <cmath>
#include <cstdint>

#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "lapack/chol/chol.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace chol_unblocked {

// Pivot test and square root; false when the pivot fails (d stored, info set).
inline bool pivot(float d, float* ajj, int64_t j, int64_t* info) {
  if (!(d > 0.0f)) {
    *ajj = d;
    *info = j;
    return false;
  }
  *ajj = std::sqrt(d);
  return true;
}

template <bool Upper>
void calling_form(const int64_t* n_, float* a, const int64_t* lda_, int64_t* info) {
  const int64_t n = *n_, lda = *lda_;
  const int64_t one = 1;
  const float minus_one = -1.0f, plus_one = 1.0f;
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * lda; };  // 1-based
  for (int64_t j = 1; j <= n; ++j) {
    const int64_t jm1 = j - 1, rest = n - j;
    const float dot = Upper ? SDOT(&jm1, A(1, j), &one, A(1, j), &one)
                            : SDOT(&jm1, A(j, 1), lda_, A(j, 1), lda_);
    const float d = *A(j, j) - dot;
    if (!pivot(d, A(j, j), j, info)) return;
    if (j < n) {
      const float r = 1.0f / *A(j, j);
      if (Upper) {
        sgemv_call("Transpose", &jm1, &rest, &minus_one, A(1, j + 1), lda_, A(1, j), &one,
                   &plus_one, A(j, j + 1), lda_);
        SSCAL(&rest, &r, A(j, j + 1), lda_);
      } else {
        sgemv_call("No transpose", &rest, &jm1, &minus_one, A(j + 1, 1), lda_, A(j, 1), lda_,
                   &plus_one, A(j + 1, j), &one);
        SSCAL(&rest, &r, A(j + 1, j), &one);
      }
    }
  }
}

inline float sub(float t, float x, float y) {
  const float p = x * y;
  return t - p;
}

// Row by row of U. FuseOddLast: in the columns taken one at a time (those
// past the last full group of four), an odd number of terms ends with one
// fused term.
template <bool FuseOddLast>
void inline_upper(const int64_t* n_, float* a, const int64_t* lda_, int64_t* info) {
  const int64_t n = *n_, lda = *lda_;
  auto A = [&](int64_t i, int64_t j) -> float& { return a[(i - 1) + (j - 1) * lda]; };
  for (int64_t i = 1; i <= n; ++i) {
    const int64_t cols = n - i + 1, grouped_end = i + (cols / 4) * 4;  // first single column
    for (int64_t c = i; c <= n; ++c) {
      float t = A(i, c);
      const bool fuse_last = FuseOddLast && c >= grouped_end && ((i - 1) & 1);
      const int64_t plain = fuse_last ? i - 2 : i - 1;
      for (int64_t k = 1; k <= plain; ++k) t = sub(t, A(k, i), A(k, c));
      if (fuse_last) t = std::fma(-A(i - 1, i), A(i - 1, c), t);
      A(i, c) = t;
    }
    if (!pivot(A(i, i), &A(i, i), i, info)) return;
    const float r = 1.0f / A(i, i);
    for (int64_t c = i + 1; c <= n; ++c) A(i, c) = A(i, c) * r;
  }
}

// Column by column of L. Fused: the avx2 target's grouped regime (orders
// below 50), with its own grouping of the rows taken one at a time.
template <bool Fused>
void inline_lower(const int64_t* n_, float* a, const int64_t* lda_, int64_t* info) {
  const int64_t n = *n_, lda = *lda_;
  auto A = [&](int64_t i, int64_t j) -> float& { return a[(i - 1) + (j - 1) * lda]; };
  const bool column_regime = n >= 50;
  for (int64_t j = 1; j <= n; ++j) {
    if (column_regime || !Fused) {
      for (int64_t s = j; s <= n; ++s) {
        float t = A(s, j);
        for (int64_t k = 1; k < j; ++k) t = sub(t, A(j, k), A(s, k));
        A(s, j) = t;
      }
    } else {
      const int64_t rows = n - j + 1, single_from = j + (rows / 4) * 4;
      const int64_t groups = (j - 1) / 4;
      for (int64_t s = j; s <= n; ++s) {
        float t = A(s, j);
        for (int64_t g = 0; g < groups; ++g) {
          const int64_t k = 4 * g + 1;
          if (s >= single_from) {
            // P - Q with P = -(m1 x1 + (m3 x3 - D)) and Q = m2 x2 + m4 x4.
            const float p = -std::fma(A(j, k), A(s, k), std::fma(A(j, k + 2), A(s, k + 2), -t));
            const float q = std::fma(A(j, k + 1), A(s, k + 1), A(j, k + 3) * A(s, k + 3));
            t = p - q;
          } else {
            for (int64_t u = 0; u < 4; ++u) t = std::fma(-A(j, k + u), A(s, k + u), t);
          }
        }
        for (int64_t k = 4 * groups + 1; k < j; ++k) t = std::fma(-A(j, k), A(s, k), t);
        A(s, j) = t;
      }
    }
    if (!pivot(A(j, j), &A(j, j), j, info)) return;
    if (j < n) {
      const float r = 1.0f / A(j, j);
      if (column_regime) {
        const int64_t rest = n - j, one = 1;
        SSCAL(&rest, &r, &A(j + 1, j), &one);
      } else {
        for (int64_t s = j + 1; s <= n; ++s) A(s, j) = A(s, j) * r;
      }
    }
  }
}

}  // namespace chol_unblocked

QVN_TARGET_NS_END

// Defines NAME as the given form's kernel: FORM(n, a, lda, info).
#define QVN_SPOTF2_VARIANT(NAME, ...)                                                        \
  QVN_TARGET_NS_BEGIN                                                                        \
  void NAME(const char*, const int64_t* n, float* a, const int64_t* lda, int64_t* info,      \
            int64_t) {                                                                       \
    if (*n <= 0) return;                                                                     \
    chol_unblocked::__VA_ARGS__(n, a, lda, info);                                            \
  }                                                                                          \
  QVN_TARGET_NS_END
