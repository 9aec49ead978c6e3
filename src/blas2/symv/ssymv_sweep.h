// SSYMV of the SSE and AVX targets (def, mc, mc3, avx and the reproducible
// roads): a sweep over blocks of four columns with the 4x4 diagonal block
// done apart, then the last n mod 4 columns one at a time. Each column gives
// an axpy to the rows on the other side of the diagonal and a dot product to
// its own row. No product is fused and nothing is staged or allocated.
//
// The builds differ only in how the dot products over long row ranges are
// summed: V is the vector type (four or eight lanes); Aligned peels rows
// one at a time until y's address is a multiple of the vector size, so the
// vector loads and stores of y are aligned (the results then depend on where
// y lies); the reproducible builds never look at an address.
#pragma once

#include <cstdint>

#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace sweep {

template <class V, bool Aligned>
struct build {
  static constexpr int S = V::lanes;

  // Rows to peel before row range [i0, ..) is vectorised; -1 when y's
  // address is not a multiple of 4 bytes (then no vectors at all).
  static int64_t peel(const float* yrow) {
    if (!Aligned) return 0;
    const uintptr_t ad = reinterpret_cast<uintptr_t>(yrow);
    if (ad % 4) return -1;
    const uintptr_t b = 4 * S;
    return static_cast<int64_t>(((b - ad % b) % b) / 4);
  }

  static V lane0(float v) { return simd::load_partial<V>(&v, 1); }

  // Rows [i0, i1) of a four-column block: the row update
  // y(i) = (((t0 a0 + y) + t1 a1) + t2 a2) + t3 a3 and each dot sum
  // d(c) += x(i) a(i, c) starting from d(c).
  static void block_rows(int64_t i0, int64_t i1, const float* const* col, const float* t,
                         const float* x, float* y, float* d) {
    auto row = [&](int64_t i) {
      y[i] = (((t[0] * col[0][i] + y[i]) + t[1] * col[1][i]) + t[2] * col[2][i]) + t[3] * col[3][i];
      for (int c = 0; c < 4; ++c) d[c] = d[c] + x[i] * col[c][i];
    };
    const int64_t rows = i1 - i0, p = peel(y + i0);
    if (p < 0 || rows < S || rows < p + S) {
      for (int64_t i = i0; i < i1; ++i) row(i);
      return;
    }
    int64_t i = i0;
    for (; i < i0 + p; ++i) row(i);
    V acc[4], tv[4];
    for (int c = 0; c < 4; ++c) acc[c] = lane0(d[c]), tv[c] = simd::broadcast<V>(t[c]);
    const int64_t end = i + (i1 - i) / S * S;
    for (; i < end; i += S) {
      const V xv = simd::loadu<V>(x + i);
      V av[4];
      for (int c = 0; c < 4; ++c) av[c] = simd::loadu<V>(col[c] + i);
      V yv = simd::add(simd::mul(tv[0], av[0]), simd::loadu<V>(y + i));
      for (int c = 1; c < 4; ++c) yv = simd::add(yv, simd::mul(tv[c], av[c]));
      simd::storeu(y + i, yv);
      for (int c = 0; c < 4; ++c) acc[c] = simd::add(acc[c], simd::mul(xv, av[c]));
    }
    for (int c = 0; c < 4; ++c) d[c] = simd::hsum<simd::hs_halves>(acc[c]);
    for (; i < i1; ++i) row(i);
  }

  // Rows 0..c-1 of an upper tail column: y(i) = t a(i) + y(i) and the dot sum
  // from zero, two accumulators per step of 2S rows.
  static float tail_rows(int64_t c, const float* col, float t, const float* x, float* y) {
    float d = 0.0f;
    auto row = [&](int64_t i) {
      y[i] = t * col[i] + y[i];
      d = d + x[i] * col[i];
    };
    const int64_t p = peel(y);
    if (p < 0 || c < 2 * S || c < p + 2 * S) {
      for (int64_t i = 0; i < c; ++i) row(i);
      return d;
    }
    int64_t i = 0;
    for (; i < p; ++i) row(i);
    const V tv = simd::broadcast<V>(t);
    V u = lane0(d), w = simd::zero<V>();
    auto step = [&](int64_t r, V& acc) {
      const V av = simd::loadu<V>(col + r);
      simd::storeu(y + r, simd::add(simd::mul(tv, av), simd::loadu<V>(y + r)));
      acc = simd::add(acc, simd::mul(simd::loadu<V>(x + r), av));
    };
    const int64_t end = i + (c - i) / (2 * S) * (2 * S);
    for (; i < end; i += 2 * S) step(i, u), step(i + S, w);
    d = simd::hsum<simd::hs_halves>(simd::add(u, w));
    if (Aligned && S == 8 && c - i >= 8) {
      V v = lane0(d);
      step(i, v);
      d = simd::hsum<simd::hs_halves>(v);
      i += 8;
    }
    for (; i < c; ++i) row(i);
    return d;
  }

  static void unit_upper(int64_t n, float alpha, const float* a, int64_t lda, const float* x,
                         float* y) {
    auto A = [=](int64_t i, int64_t k) { return a[i + k * lda]; };
    const int64_t nb = n / 4;
    for (int64_t j = 0; j < 4 * nb; j += 4) {
      const float* col[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda, a + (j + 3) * lda};
      float t[4], d[4];
      for (int c = 0; c < 4; ++c) t[c] = alpha * x[j + c];
      d[0] = 0.0f;
      d[1] = x[j] * A(j, j + 1);
      d[2] = x[j] * A(j, j + 2) + x[j + 1] * A(j + 1, j + 2);
      d[3] = (x[j] * A(j, j + 3) + x[j + 1] * A(j + 1, j + 3)) + x[j + 2] * A(j + 2, j + 3);
      block_rows(0, j, col, t, x, y, d);
      y[j] = ((((t[1] * A(j, j + 1) + y[j]) + t[2] * A(j, j + 2)) + t[3] * A(j, j + 3)) +
              t[0] * A(j, j)) +
             d[0] * alpha;
      y[j + 1] = (((t[1] * A(j + 1, j + 1) + y[j + 1]) + t[2] * A(j + 1, j + 2)) +
                  t[3] * A(j + 1, j + 3)) +
                 d[1] * alpha;
      y[j + 2] = ((t[2] * A(j + 2, j + 2) + y[j + 2]) + t[3] * A(j + 2, j + 3)) + d[2] * alpha;
      y[j + 3] = (t[3] * A(j + 3, j + 3) + y[j + 3]) + d[3] * alpha;
    }
    for (int64_t c = 4 * nb; c < n; ++c) {
      const float t = alpha * x[c];
      const float d = tail_rows(c, a + c * lda, t, x, y);
      y[c] = (t * A(c, c) + y[c]) + d * alpha;
    }
  }

  static void unit_lower(int64_t n, float alpha, const float* a, int64_t lda, const float* x,
                         float* y) {
    auto A = [=](int64_t i, int64_t k) { return a[i + k * lda]; };
    const int64_t nb = n / 4;
    for (int64_t j = 0; j < 4 * nb; j += 4) {
      const float* col[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda, a + (j + 3) * lda};
      float t[4], d[4];
      for (int c = 0; c < 4; ++c) t[c] = alpha * x[j + c];
      y[j] = t[0] * A(j, j) + y[j];
      y[j + 1] = (t[0] * A(j + 1, j) + y[j + 1]) + t[1] * A(j + 1, j + 1);
      y[j + 2] =
          ((t[0] * A(j + 2, j) + y[j + 2]) + t[1] * A(j + 2, j + 1)) + t[2] * A(j + 2, j + 2);
      y[j + 3] =
          (((t[0] * A(j + 3, j) + y[j + 3]) + t[1] * A(j + 3, j + 1)) + t[2] * A(j + 3, j + 2)) +
          t[3] * A(j + 3, j + 3);
      d[0] = (x[j + 1] * A(j + 1, j) + x[j + 2] * A(j + 2, j)) + x[j + 3] * A(j + 3, j);
      d[1] = x[j + 2] * A(j + 2, j + 1) + x[j + 3] * A(j + 3, j + 1);
      d[2] = x[j + 3] * A(j + 3, j + 2);
      d[3] = 0.0f;
      block_rows(j + 4, n, col, t, x, y, d);
      for (int c = 0; c < 4; ++c) y[j + c] = y[j + c] + d[c] * alpha;
    }
    for (int64_t c = 4 * nb; c < n; ++c) {
      const float t = alpha * x[c];
      y[c] = t * A(c, c) + y[c];
      float d = 0.0f;
      for (int64_t i = c + 1; i < n; ++i) {
        y[i] = t * A(i, c) + y[i];
        d = d + x[i] * A(i, c);
      }
      y[c] = y[c] + d * alpha;
    }
  }
};

// Any increments but both 1: one row at a time, the same in every build.
inline void strided(bool upper, int64_t n, float alpha, const float* a, int64_t lda, const float* x,
                    int64_t incx, float* y, int64_t incy) {
  const float* xs = x + (incx < 0 ? (1 - n) * incx : 0);
  float* ys = y + (incy < 0 ? (1 - n) * incy : 0);
  auto X = [=](int64_t i) { return xs[i * incx]; };
  auto Y = [=](int64_t i) -> float& { return ys[i * incy]; };
  auto A = [=](int64_t i, int64_t k) { return a[i + k * lda]; };
  const int64_t nb = n / 4;
  // The rows of one tail column in pairs, even and odd sums apart.
  auto pairs = [&](int64_t i0, int64_t i1, int64_t c, float t) {
    float se = 0.0f, so = 0.0f;
    int64_t i = i0;
    for (; i + 1 < i1; i += 2) {
      Y(i) = t * A(i, c) + Y(i);
      Y(i + 1) = t * A(i + 1, c) + Y(i + 1);
      se = se + X(i) * A(i, c);
      so = so + X(i + 1) * A(i + 1, c);
    }
    float d = se + so;
    if (i < i1) {
      Y(i) = t * A(i, c) + Y(i);
      d = d + X(i) * A(i, c);
    }
    return d;
  };
  for (int64_t j = 0; j < 4 * nb; j += 4) {
    float t[4], d[4];
    for (int c = 0; c < 4; ++c) t[c] = alpha * X(j + c);
    if (upper) {
      d[0] = 0.0f;
      d[1] = X(j) * A(j, j + 1);
      d[2] = X(j) * A(j, j + 2) + X(j + 1) * A(j + 1, j + 2);
      d[3] = (X(j) * A(j, j + 3) + X(j + 1) * A(j + 1, j + 3)) + X(j + 2) * A(j + 2, j + 3);
      for (int64_t i = 0; i < j; ++i) {
        Y(i) = (((t[3] * A(i, j + 3) + Y(i)) + t[2] * A(i, j + 2)) + t[1] * A(i, j + 1)) +
               t[0] * A(i, j);
        for (int c = 0; c < 4; ++c) d[c] = d[c] + X(i) * A(i, j + c);
      }
      Y(j) = ((((t[0] * A(j, j) + Y(j)) + t[1] * A(j, j + 1)) + t[2] * A(j, j + 2)) +
              t[3] * A(j, j + 3)) +
             d[0] * alpha;
      Y(j + 1) = (((t[1] * A(j + 1, j + 1) + Y(j + 1)) + t[2] * A(j + 1, j + 2)) +
                  t[3] * A(j + 1, j + 3)) +
                 d[1] * alpha;
      Y(j + 2) = ((t[2] * A(j + 2, j + 2) + Y(j + 2)) + t[3] * A(j + 2, j + 3)) + d[2] * alpha;
      Y(j + 3) = (t[3] * A(j + 3, j + 3) + Y(j + 3)) + d[3] * alpha;
    } else {
      Y(j) = t[0] * A(j, j) + Y(j);
      Y(j + 1) = (t[0] * A(j + 1, j) + Y(j + 1)) + t[1] * A(j + 1, j + 1);
      Y(j + 2) =
          ((t[0] * A(j + 2, j) + Y(j + 2)) + t[1] * A(j + 2, j + 1)) + t[2] * A(j + 2, j + 2);
      Y(j + 3) =
          (((t[0] * A(j + 3, j) + Y(j + 3)) + t[1] * A(j + 3, j + 1)) + t[2] * A(j + 3, j + 2)) +
          t[3] * A(j + 3, j + 3);
      d[0] = (X(j + 1) * A(j + 1, j) + X(j + 2) * A(j + 2, j)) + X(j + 3) * A(j + 3, j);
      d[1] = X(j + 2) * A(j + 2, j + 1) + X(j + 3) * A(j + 3, j + 1);
      d[2] = X(j + 3) * A(j + 3, j + 2);
      d[3] = 0.0f;
      for (int64_t i = j + 4; i < n; ++i) {
        Y(i) = (((t[3] * A(i, j + 3) + Y(i)) + t[2] * A(i, j + 2)) + t[1] * A(i, j + 1)) +
               t[0] * A(i, j);
        for (int c = 0; c < 4; ++c) d[c] = d[c] + X(i) * A(i, j + c);
      }
      for (int c = 0; c < 4; ++c) Y(j + c) = Y(j + c) + d[c] * alpha;
    }
  }
  for (int64_t c = 4 * nb; c < n; ++c) {
    const float t = alpha * X(c);
    if (upper) {
      const float d = pairs(0, c, c, t);
      Y(c) = (t * A(c, c) + Y(c)) + d * alpha;
    } else {
      Y(c) = t * A(c, c) + Y(c);
      const float d = pairs(c + 1, n, c, t);
      Y(c) = Y(c) + d * alpha;
    }
  }
}

// The whole call without the reproducibility-mode question.
template <class V, bool Aligned>
void run(const char* uplo, const int64_t* pn, const float* palpha, const float* a,
         const int64_t* plda, const float* x, const int64_t* pincx, const float* pbeta, float* y,
         const int64_t* pincy) {
  const int64_t n = *pn, lda = *plda, incx = *pincx, incy = *pincy;
  const float alpha = *palpha, beta = *pbeta;
  const char u = uplo[0];
  if (n == 0) return;
  if (alpha == 0.0f && beta == 1.0f) return;
  if (incy == 0) {
    if (beta == 0.0f) {
      if (n > 0) y[0] = 0.0f;
    } else if (beta != 1.0f) {
      constexpr int S = V::lanes;
      int64_t left = n;
      if (n >= 2 * S) {
        float l[8] = {y[0], 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        for (int64_t k = 0; k < n / (2 * S); ++k)
          for (int q = 0; q < S; ++q) l[q] = (l[q] * beta) * beta;
        if (S == 4) {
          y[0] = (l[0] * l[2]) * (l[1] * l[3]);
        } else {
          float h[4];
          for (int q = 0; q < 4; ++q) h[q] = l[q] * l[q + 4];
          y[0] = (h[0] * h[2]) * (h[1] * h[3]);
        }
        left = n % (2 * S);
      }
      for (int64_t k = 0; k < left; ++k) y[0] = y[0] * beta;
    }
  } else if (beta != 1.0f) {
    float* ys = y + (incy < 0 ? (1 - n) * incy : 0);
    for (int64_t i = 0; i < n; ++i) ys[i * incy] = beta == 0.0f ? 0.0f : beta * ys[i * incy];
  }
  if (alpha == 0.0f) return;
  const bool upper = u == 'U' || u == 'u';
  if (!upper && u != 'L' && u != 'l') return;
  if (n <= 0) return;
  if (incx == 1 && incy == 1) {
    if (upper)
      build<V, Aligned>::unit_upper(n, alpha, a, lda, x, y);
    else
      build<V, Aligned>::unit_lower(n, alpha, a, lda, x, y);
  } else {
    strided(upper, n, alpha, a, lda, x, incx, y, incy);
  }
}

}  // namespace sweep
QVN_TARGET_NS_END
