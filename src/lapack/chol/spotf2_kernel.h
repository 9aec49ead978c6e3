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

inline float sub(float t, float x, float y) {
  const float p = x * y;
  return t - p;
}

// Row i of U from column c on, for B groups of four columns (c ... c + 4B - 1):
// A(i, c') -= sum over k < i of A(k, i) * A(k, c'), each element's own sum in
// ascending k, products rounded, then subtracted. The lanes of one vector are
// four columns; the products are formed down the columns (where they lie side
// by side), then turned into rows of four so each lane subtracts its terms in
// order.
template <int B>
QVN_SIMD_INLINE void upper_columns(float* a, int64_t lda, int64_t i, int64_t c) {
  using simd::f32x4;
  auto A = [&](int64_t r, int64_t q) -> float* { return a + (r - 1) + (q - 1) * lda; };
  const float* ci = A(1, i);
  f32x4 acc[B];
  for (int b = 0; b < B; ++b) {
    const int64_t q = c + 4 * b;
    acc[b] = simd::lanes4(*A(i, q), *A(i, q + 1), *A(i, q + 2), *A(i, q + 3));
  }
  const int64_t terms = i - 1;
  int64_t k = 0;  // 0-based term index
  for (; k + 4 <= terms; k += 4) {
    const f32x4 u = simd::loadu<f32x4>(ci + k);
    for (int b = 0; b < B; ++b) {
      const float* col = A(1, c + 4 * b) + k;
      f32x4 p0 = simd::mul(u, simd::loadu<f32x4>(col));
      f32x4 p1 = simd::mul(u, simd::loadu<f32x4>(col + lda));
      f32x4 p2 = simd::mul(u, simd::loadu<f32x4>(col + 2 * lda));
      f32x4 p3 = simd::mul(u, simd::loadu<f32x4>(col + 3 * lda));
      simd::transpose4(p0, p1, p2, p3);
      acc[b] = simd::sub(acc[b], p0);
      acc[b] = simd::sub(acc[b], p1);
      acc[b] = simd::sub(acc[b], p2);
      acc[b] = simd::sub(acc[b], p3);
    }
  }
  for (; k < terms; ++k) {
    const f32x4 u = simd::broadcast<f32x4>(ci[k]);
    for (int b = 0; b < B; ++b) {
      const float* col = A(1, c + 4 * b) + k;
      const f32x4 row = simd::lanes4(col[0], col[lda], col[2 * lda], col[3 * lda]);
      acc[b] = simd::sub(acc[b], simd::mul(u, row));
    }
  }
  for (int b = 0; b < B; ++b) {
    float l[4];
    simd::to_lanes(l, acc[b]);
    const int64_t q = c + 4 * b;
    for (int t = 0; t < 4; ++t) *A(i, q + t) = l[t];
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
    for (; c <= n; ++c) {
      float t = A(i, c);
      const bool fuse_last = FuseOddLast && ((i - 1) & 1);
      const int64_t plain = fuse_last ? i - 2 : i - 1;
      for (int64_t k = 1; k <= plain; ++k) t = sub(t, A(k, i), A(k, c));
      if (fuse_last) t = std::fma(-A(i - 1, i), A(i - 1, c), t);
      A(i, c) = t;
    }
    if (!pivot(A(i, i), &A(i, i), i, info)) return;
    const float r = 1.0f / A(i, i);
    for (int64_t q = i + 1; q <= n; ++q) A(i, q) = A(i, q) * r;
  }
}

// Rows of column j of L, B vectors of V starting at `col` = &A(s, j), with
// `row` = &A(j, 1): each lane's element minus its sum over the jm1 previous
// columns in ascending k, every term a rounded product then a difference, or
// (Fused) one fused multiply-subtract.
template <class V, int B, bool Fused>
QVN_SIMD_INLINE void lower_rows(float* col, const float* row, int64_t lda, int64_t jm1) {
  constexpr int W = V::lanes;
  V acc[B];
  for (int b = 0; b < B; ++b) acc[b] = simd::loadu<V>(col + b * W);
  const float* x = col - jm1 * lda;  // &A(s, 1)
  for (int64_t k = 0; k < jm1; ++k, x += lda) {
    const float m = row[k * lda];
    if constexpr (Fused) {
      const V nm = simd::broadcast<V>(-m);
      for (int b = 0; b < B; ++b) acc[b] = simd::fma(nm, simd::loadu<V>(x + b * W), acc[b]);
    } else {
      const V vm = simd::broadcast<V>(m);
      for (int b = 0; b < B; ++b) acc[b] = simd::sub(acc[b], simd::mul(vm, simd::loadu<V>(x + b * W)));
    }
  }
  for (int b = 0; b < B; ++b) simd::storeu(col + b * W, acc[b]);
}

// Rows s0 ... s1 - 1 of column j by the plain ascending chain.
template <bool Fused>
void lower_chain(float* a, int64_t lda, int64_t j, int64_t s0, int64_t s1) {
  using V = simd::native::vf;
  constexpr int64_t W = V::lanes;
  auto A = [&](int64_t i, int64_t q) -> float* { return a + (i - 1) + (q - 1) * lda; };
  const float* row = A(j, 1);
  int64_t s = s0;
  for (; s + 4 * W <= s1; s += 4 * W) lower_rows<V, 4, Fused>(A(s, j), row, lda, j - 1);
  for (; s + W <= s1; s += W) lower_rows<V, 1, Fused>(A(s, j), row, lda, j - 1);
  for (; s < s1; ++s) {
    float t = *A(s, j);
    for (int64_t k = 1; k < j; ++k)
      t = Fused ? std::fma(-*A(j, k), *A(s, k), t) : sub(t, *A(j, k), *A(s, k));
    *A(s, j) = t;
  }
}

// Column by column of L. Fused: the avx2 target's grouped regime (orders
// below 50), with its own grouping of the rows taken one at a time.
template <bool Fused>
void inline_lower(const int64_t* n_, float* a, const int64_t* lda_, int64_t* info) {
  using V = simd::native::vf;
  constexpr int64_t W = V::lanes;
  const int64_t n = *n_, lda = *lda_;
  auto A = [&](int64_t i, int64_t j) -> float& { return a[(i - 1) + (j - 1) * lda]; };
  const bool column_regime = n >= 50;
  for (int64_t j = 1; j <= n; ++j) {
    if (!Fused || column_regime) {
      lower_chain<false>(a, lda, j, j, n + 1);
    } else if constexpr (Fused) {
      const int64_t rows = n - j + 1, single_from = j + (rows / 4) * 4;
      const int64_t groups = (j - 1) / 4;
      lower_chain<true>(a, lda, j, j, single_from);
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
        const V vr = simd::broadcast<V>(r);
        int64_t s = j + 1;
        for (; s + W <= n + 1; s += W) simd::storeu(&A(s, j), simd::mul(simd::loadu<V>(&A(s, j)), vr));
        for (; s <= n; ++s) A(s, j) = A(s, j) * r;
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
