// The product with the reproducibility mode off on mc, mc3, avx and avx2:
// four columns per pass over the rows, so x and y are streamed once per
// four columns, and vector steps that start on 16-byte boundaries whenever
// lda and the placement of A, x and y allow it (the rows before the
// boundary are peeled). The grouping of rows into lanes then depends on the
// placement, and so do the last bits; the reproducible mode sweeps column
// by column instead.
#pragma once

#include "blas2/trd/trd_kernels.h"

QVN_TARGET_NS_BEGIN
namespace trd {

// Alignment class of a call: the common alignment code of A, x and y when
// lda is a multiple of 4, else -1 (mixed).
inline int fourcol_class(int64_t lda, const float* a, const float* x, const float* y) {
  if (lda % 4 != 0) return -1;
  const int ca = align_code(a);
  return ca >= 0 && ca == align_code(x) && ca == align_code(y) ? ca : -1;
}
inline int64_t peel_rows(int cls, int64_t r0, int64_t len) {
  if (cls < 0) return 0;
  const int64_t h = (((cls - r0) % 4) + 4) % 4;
  return h < len ? h : len;
}

// A product of a row done alone joining a partial sum: on the fused member
// a fused step, except for the first peeled row, whose product starts the
// sum; elsewhere the rounded product added.
template <bool F>
inline float join(float sum, float a, float x, bool first) {
  if constexpr (F) {
    if (first) return x * a;
    return sfma(a, x, sum);
  } else {
    return sum + x * a;
  }
}

// y[i] += t0*c0[i] + t1*c1[i] + t2*c2[i] + t3*c3[i], in column order.
template <bool F, class T>
inline T four_terms(T yv, const T* t, const T* av) {
  for (int p = 0; p < 4; ++p) {
    if constexpr (F)
      yv = f_fma(t[p], av[p], yv);
    else
      yv = f_add(yv, f_mul(t[p], av[p]));
  }
  return yv;
}

// Rows r0 .. r0 + len - 1 of a block of four columns: their y updates, and
// the four dot products into s.
template <class S, int M>
inline void block_rows(int cls, int64_t r0, int64_t len, const float* const* col, const float* t,
                       const float* x, float* y, float* s) {
  using V = typename S::V;
  constexpr int w = V::lanes;
  constexpr bool F = S::fused;
  const int64_t h = peel_rows(cls, r0, len);
  float part[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  auto row_alone = [&](int64_t i, bool peeled, bool first, float* sums) {
    float av[4];
    for (int p = 0; p < 4; ++p) av[p] = col[p][i];
    y[i] = four_terms<F>(y[i], t, av);
    for (int p = 0; p < 4; ++p) sums[p] = join<F>(sums[p], av[p], x[i], peeled && first);
  };
  int64_t i = r0;
  for (; i < r0 + h; ++i) row_alone(i, true, i == r0, part);
  V acc[4], tv[4];
  for (int p = 0; p < 4; ++p)
    acc[p] = h > 0 ? lane0<V>(part[p]) : zero<V>(), tv[p] = broadcast<V>(t[p]);
  for (; i + w <= r0 + len; i += w) {
    const V xv = vld<V, M>(x + i);
    V yv = vld<V, M>(y + i);
    V av[4];
    for (int p = 0; p < 4; ++p) av[p] = vld<V, M>(col[p] + i);
    yv = four_terms<F>(yv, tv, av);
    vst<M>(y + i, yv);
    for (int p = 0; p < 4; ++p) {
      if constexpr (F)
        acc[p] = fma(av[p], xv, acc[p]);
      else
        acc[p] = add(acc[p], mul(xv, av[p]));
    }
  }
  for (int p = 0; p < 4; ++p) s[p] = hsum<typename S::Fold>(acc[p]);
  for (; i < r0 + len; ++i) row_alone(i, false, false, s);
}

// One single column's row range (rows r0 .. r0 + len - 1 of col): the
// peeled rows alone, then the member's column sweep seeded with their sum.
template <class S>
inline float single_rows(int cls, int64_t r0, int64_t len, float t, const float* col,
                         const float* x, float* y) {
  const int64_t h = peel_rows(cls, r0, len);
  float part = 0.0f;
  for (int64_t i = r0; i < r0 + h; ++i) {
    if constexpr (S::fused)
      y[i] = sfma(t, col[i], y[i]);
    else
      y[i] = y[i] + t * col[i];
    part = join<S::fused>(part, col[i], x[i], i == r0);
  }
  const int64_t b = r0 + h;
  return range<S>(len - h, t, x + b, col + b, y + b, part);
}

// MA, MM: the moves of the blocks in the aligned classes and the mixed one.
template <class S, int MA, int MM>
inline void fourcol_body(bool up, int64_t n, int64_t k, float alpha, const float* a, int64_t lda,
                         const float* x, float* y) {
  constexpr bool F = S::fused;
  const int cls = fourcol_class(lda, a, x, y);
  const int64_t nb = k / 4;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  if (up) {
    for (int64_t b = 0; b < nb; ++b) {
      const int64_t c0 = n - 4 * b - 4;
      const float* col[4];
      float t[4], s[4];
      for (int p = 0; p < 4; ++p) col[p] = a + (c0 + p) * lda, t[p] = alpha * x[c0 + p];
      if (cls >= 0)
        block_rows<S, MA>(cls, 0, c0, col, t, x, y, s);
      else
        block_rows<S, MM>(cls, 0, c0, col, t, x, y, s);
      for (int r = 0; r < 4; ++r) {
        float av[4];
        for (int p = 0; p < 4; ++p) av[p] = r < p ? A(c0 + r, c0 + p) : A(c0 + p, c0 + r);
        float v = four_terms<F>(y[c0 + r], t, av);
        if constexpr (F)
          v = sfma(s[r], alpha, v);
        else
          v = (alpha * s[r]) + v;
        y[c0 + r] = v;
      }
    }
    for (int64_t j = n - 4 * nb - 1; j >= n - k; --j) {
      const float* col = a + j * lda;
      const float t = alpha * x[j];
      const float s = single_rows<S>(cls, 0, j, t, col, x, y);
      if constexpr (F)
        y[j] = sfma(t, col[j], sfma(s, alpha, y[j]));
      else
        y[j] = (t * col[j]) + ((alpha * s) + y[j]);
    }
  } else {
    for (int64_t b = 0; b < nb; ++b) {
      const int64_t c0 = 4 * b;
      const float* col[4];
      float t[4], s[4];
      for (int p = 0; p < 4; ++p) col[p] = a + (c0 + p) * lda, t[p] = alpha * x[c0 + p];
      for (int r = 0; r < 4; ++r) {
        float av[4];
        for (int p = 0; p < 4; ++p) av[p] = r > p ? A(c0 + r, c0 + p) : A(c0 + p, c0 + r);
        y[c0 + r] = four_terms<F>(y[c0 + r], t, av);
      }
      if (cls >= 0)
        block_rows<S, MA>(cls, c0 + 4, n - c0 - 4, col, t, x, y, s);
      else
        block_rows<S, MM>(cls, c0 + 4, n - c0 - 4, col, t, x, y, s);
      for (int r = 0; r < 4; ++r) {
        if constexpr (F)
          y[c0 + r] = sfma(s[r], alpha, y[c0 + r]);
        else
          y[c0 + r] = (alpha * s[r]) + y[c0 + r];
      }
    }
    for (int64_t j = 4 * nb; j < k; ++j) {
      const float* col = a + j * lda;
      const float t = alpha * x[j];
      if constexpr (F)
        y[j] = sfma(t, col[j], y[j]);
      else
        y[j] = (t * col[j]) + y[j];
      const float s = single_rows<S>(cls, j + 1, n - 1 - j, t, col, x, y);
      if constexpr (F)
        y[j] = sfma(s, alpha, y[j]);
      else
        y[j] = (alpha * s) + y[j];
    }
  }
}

}  // namespace trd
QVN_TARGET_NS_END
