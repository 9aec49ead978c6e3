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
#include "lapack/chol/chol_rows.h"
#include "simd/simd.h"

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

// Row i of U from column c on, for B groups of four columns (c ... c + 4B - 1;
// the last group holds only `last` columns, 1 to 4): A(i, c') -= sum over
// k < i of A(k, i) * A(k, c'), each element's own sum in ascending k,
// products rounded, then subtracted. The lanes of one vector are four
// columns; the products are formed down the columns (where they lie side by
// side), then turned into rows of four so each lane subtracts its terms in
// order. FuseLast: the last term (k = i - 1) is one fused multiply-subtract.
template <int B, bool FuseLast = false>
QVN_SIMD_INLINE void upper_columns(float* a, int64_t lda, int64_t i, int64_t c, int last = 4) {
  using simd::f32x4;
  auto A = [&](int64_t r, int64_t q) -> float* { return a + (r - 1) + (q - 1) * lda; };
  auto cols_in = [&](int b) { return b == B - 1 ? last : 4; };
  // Lane t of group b: column c + 4b + t (lanes past the group's columns
  // read nothing and stay 0).
  auto gather = [&](int b, int64_t r) {
    const float* p = A(r, c + 4 * b);
    const int m = cols_in(b);
    return simd::lanes4(p[0], m > 1 ? p[lda] : 0.0f, m > 2 ? p[2 * lda] : 0.0f,
                        m > 3 ? p[3 * lda] : 0.0f);
  };
  const float* ci = A(1, i);
  f32x4 acc[B];
  for (int b = 0; b < B; ++b) acc[b] = gather(b, i);
  const int64_t terms = FuseLast ? i - 2 : i - 1;
  int64_t k = 0;  // 0-based term index
  for (; k + 4 <= terms; k += 4) {
    const f32x4 u = simd::loadu<f32x4>(ci + k);
    for (int b = 0; b < B; ++b) {
      const float* col = A(1, c + 4 * b) + k;
      const int m = cols_in(b);
      f32x4 p0 = simd::mul(u, simd::loadu<f32x4>(col));
      f32x4 p1 = m > 1 ? simd::mul(u, simd::loadu<f32x4>(col + lda)) : simd::zero<f32x4>();
      f32x4 p2 = m > 2 ? simd::mul(u, simd::loadu<f32x4>(col + 2 * lda)) : simd::zero<f32x4>();
      f32x4 p3 = m > 3 ? simd::mul(u, simd::loadu<f32x4>(col + 3 * lda)) : simd::zero<f32x4>();
      simd::transpose4(p0, p1, p2, p3);
      acc[b] = simd::sub(acc[b], p0);
      acc[b] = simd::sub(acc[b], p1);
      acc[b] = simd::sub(acc[b], p2);
      acc[b] = simd::sub(acc[b], p3);
    }
  }
  for (; k < terms; ++k) {
    const f32x4 u = simd::broadcast<f32x4>(ci[k]);
    for (int b = 0; b < B; ++b) acc[b] = simd::sub(acc[b], simd::mul(u, gather(b, k + 1)));
  }
  if constexpr (FuseLast) {
    const f32x4 u = simd::broadcast<f32x4>(-ci[i - 2]);
    for (int b = 0; b < B; ++b) acc[b] = simd::fma(u, gather(b, i - 1), acc[b]);
  }
  for (int b = 0; b < B; ++b) {
    float l[4];
    simd::to_lanes(l, acc[b]);
    const int64_t q = c + 4 * b;
    for (int t = 0; t < cols_in(b); ++t) *A(i, q + t) = l[t];
  }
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
    int64_t c = i;
    for (; c + 8 <= grouped_end; c += 8) upper_columns<2>(a, lda, i, c);
    for (; c < grouped_end; c += 4) upper_columns<1>(a, lda, i, c);
    if (c <= n) {
      const int last = static_cast<int>(n - c + 1);
      if (FuseOddLast && ((i - 1) & 1)) {
        if constexpr (FuseOddLast) upper_columns<1, true>(a, lda, i, c, last);
      } else {
        upper_columns<1>(a, lda, i, c, last);
      }
    }
    if (!pivot(A(i, i), &A(i, i), i, info)) return;
    const float r = 1.0f / A(i, i);
    for (int64_t q = i + 1; q <= n; ++q) A(i, q) = A(i, q) * r;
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
    if (!Fused || column_regime) {
      chol_rows::lower_chain<false>(a, lda, j, j, n + 1);
    } else if constexpr (Fused) {
      const int64_t rows = n - j + 1, single_from = j + (rows / 4) * 4;
      const int64_t groups = (j - 1) / 4;
      chol_rows::lower_chain<true>(a, lda, j, j, single_from);
      for (int64_t s = single_from; s <= n; ++s) {
        float t = A(s, j);
        for (int64_t g = 0; g < groups; ++g) {
          const int64_t k = 4 * g + 1;
          // P - Q with P = -(m1 x1 + (m3 x3 - D)) and Q = m2 x2 + m4 x4.
          const float p = -std::fma(A(j, k), A(s, k), std::fma(A(j, k + 2), A(s, k + 2), -t));
          const float q = std::fma(A(j, k + 1), A(s, k + 1), A(j, k + 3) * A(s, k + 3));
          t = p - q;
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
        chol_rows::scale_rows(a, lda, j, j + 1, n + 1, r);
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
