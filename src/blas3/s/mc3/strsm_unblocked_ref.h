// Scalar reference program of the plain-loop STRSM solvers of the mc3 and
// avx targets, element by element in the order the solvers fix. Baseline
// code (namespace qvn::ref) for the tests.
//
// Every update x - y*z rounds the product first; divisions are true
// divisions; nothing is skipped for a zero factor. The two members differ
// only in the dot products of the transposed left-side cases, where
// t = alpha*b(i,j) loses its c terms a(k,i)*b(k,j), k rising:
//   G = 8 (mc3): c >= 8: sums P0..P3 (P0 = t) and Q0..Q3 (all +0.0); term
//     8g + l goes to P_l, term 8g + 4 + l to Q_l; S_l = P_l + Q_l;
//     t = (S0 + S2) + (S1 + S3); the c mod 8 terms left one by one.
//   G = 16 (avx): c >= 16: S0..S7 (S0 = t) and T0..T7; term 16g + l to
//     S_l, 16g + 8 + l to T_l; P_i = S_i + T_i;
//     t = ((P0 + P4) + (P2 + P6)) + ((P1 + P5) + (P3 + P7)); rest singly.
//   Fewer terms than G: all one by one.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

template <int G>
float strsm_dot_minus(float t, const float* x, const float* y, int64_t c) {
  int64_t k = 0;
  if (c >= G) {
    constexpr int H = G / 2;
    float s[H] = {}, u[H] = {};
    s[0] = t;
    const int64_t groups = c / G;
    for (int64_t g = 0; g < groups; ++g)
      for (int l = 0; l < G; ++l) {
        const int64_t e = g * G + l;
        if (l < H) s[l] = s[l] - x[e] * y[e];
        else u[l - H] = u[l - H] - x[e] * y[e];
      }
    float p[H];
    for (int l = 0; l < H; ++l) p[l] = s[l] + u[l];
    if (G == 8) t = (p[0] + p[2]) + (p[1] + p[3]);
    else t = ((p[0] + p[4]) + (p[2] + p[6])) + ((p[1] + p[5]) + (p[3] + p[7]));
    k = groups * G;
  }
  for (; k < c; ++k) t = t - x[k] * y[k];
  return t;
}

template <int G>
void strsm_unblocked_ref(char side, char uplo, char transa, char diag, int64_t m, int64_t n,
                         float alpha, const float* a, int64_t lda, float* b, int64_t ldb) {
  const bool left = side == 'L' || side == 'l';
  const bool upper = uplo == 'U' || uplo == 'u';
  const bool trans = !(transa == 'N' || transa == 'n');
  const bool nonunit = diag == 'N' || diag == 'n';
  if (m <= 0 || n <= 0) return;
  auto A = [&](int64_t i, int64_t j) -> float { return a[i + j * lda]; };
  auto B = [&](int64_t i, int64_t j) -> float& { return b[i + j * ldb]; };
  if (alpha == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) B(i, j) = 0.0f;
    return;
  }
  if (left && !trans) {
    for (int64_t j = 0; j < n; ++j) {
      if (alpha != 1.0f)
        for (int64_t i = 0; i < m; ++i) B(i, j) = alpha * B(i, j);
      for (int64_t s = 0; s < m; ++s) {
        const int64_t k = upper ? m - 1 - s : s;
        if (nonunit) B(k, j) = B(k, j) / A(k, k);
        const int64_t lo = upper ? 0 : k + 1, hi = upper ? k : m;
        for (int64_t i = lo; i < hi; ++i) B(i, j) = B(i, j) - B(k, j) * A(i, k);
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = upper ? s : m - 1 - s;
        const int64_t lo = upper ? 0 : i + 1, c = upper ? i : m - 1 - i;
        float t = strsm_dot_minus<G>(alpha * B(i, j), &a[lo + i * lda], &B(lo, j), c);
        if (nonunit) t = t / A(i, i);
        B(i, j) = t;
      }
  } else if (!trans) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = upper ? s : n - 1 - s;
      for (int64_t i = 0; i < m; ++i) {
        if (alpha != 1.0f) B(i, j) = alpha * B(i, j);
        const int64_t lo = upper ? 0 : j + 1, hi = upper ? j : n;
        for (int64_t k = lo; k < hi; ++k) B(i, j) = B(i, j) - A(k, j) * B(i, k);
        if (nonunit) B(i, j) = B(i, j) / A(j, j);
      }
    }
  } else {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t k = upper ? n - 1 - s : s;
      if (nonunit)
        for (int64_t i = 0; i < m; ++i) B(i, k) = B(i, k) / A(k, k);
      const int64_t lo = upper ? 0 : k + 1, hi = upper ? k : n;
      for (int64_t j = lo; j < hi; ++j)
        for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) - A(j, k) * B(i, k);
      if (alpha != 1.0f)
        for (int64_t i = 0; i < m; ++i) B(i, k) = alpha * B(i, k);
    }
  }
}

}  // namespace ref
}  // namespace qvn
