// Scalar reference program of the avx STRMM left leaf kernels, B :=
// op(A)*B, one column at a time, in the order each kernel fixes. Baseline
// code (namespace qvn::ref) for the tests.
//
// Main path (columns of whole groups of four) and column path differ:
//   op A: pairs of rows, rows beyond the pair collect its two products; the
//     first 8*floor(count/8) of them ("vector rows") add them one after the
//     other (non-unit: lower row first; unit: higher row first), the others
//     add their sum. The column path adds one product per finished row.
//   op A^T: dot sums over the rows beyond the pair; on the main path 8 or
//     more terms go to 8 lanes folded ((0+4)+(2+6))+((1+5)+(3+7)).
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

inline float strmm_leaf_dot(bool lanes, float seed, const float* x, const float* y, int64_t v) {
  int64_t k = 0;
  if (lanes && v >= 8) {
    float l[8] = {seed, 0, 0, 0, 0, 0, 0, 0};
    for (; k + 8 <= v; k += 8)
      for (int e = 0; e < 8; ++e) l[e] = l[e] + x[k + e] * y[k + e];
    seed = ((l[0] + l[4]) + (l[2] + l[6])) + ((l[1] + l[5]) + (l[3] + l[7]));
  }
  for (; k < v; ++k) seed = seed + x[k] * y[k];
  return seed;
}

inline void strmm_leaf_left_ref(bool upper, bool trans, char diag, int64_t m, int64_t n,
                                const float* a, int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  const bool unit = diag == 'U' || diag == 'u';
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  for (int64_t j = 0; j < n; ++j) {
    float* B = b + j * ldb;
    const bool main = j < n / 4 * 4;
    float e[64];
    for (int64_t i = 0; i < m; ++i) e[i] = B[i];
    if (!trans && !main) {
      for (int64_t t = 0; t < m; ++t) {
        const int64_t s = upper ? t : m - 1 - t;
        if (!unit) B[s] = A(s, s) * e[s];
        for (int64_t r = 0; r < m; ++r)
          if (upper ? r < s : r > s) B[r] = A(r, s) * e[s] + B[r];
      }
    } else if (!trans) {
      const int64_t pairs = m / 2;
      for (int64_t g = 0; g < pairs; ++g) {
        const int64_t p = upper ? 2 * g : m - 2 - 2 * g;  // rows p, p+1
        const int64_t first = upper ? 0 : p + 2, count = upper ? p : m - 2 - p;
        for (int64_t r = first; r < first + count; ++r) {
          const float x = A(r, p) * e[p], y = A(r, p + 1) * e[p + 1];
          if (r - first < count / 8 * 8) B[r] = unit ? (y + B[r]) + x : (B[r] + x) + y;
          else B[r] = (x + y) + B[r];
        }
        if (upper) {
          B[p] = (unit ? e[p] : A(p, p) * e[p]) + A(p, p + 1) * e[p + 1];
          if (!unit) B[p + 1] = A(p + 1, p + 1) * e[p + 1];
        } else {
          B[p + 1] = unit ? e[p + 1] + A(p + 1, p) * e[p]
                          : A(p + 1, p) * e[p] + A(p + 1, p + 1) * e[p + 1];
          if (!unit) B[p] = A(p, p) * e[p];
        }
      }
      if (m % 2) {
        const int64_t s = upper ? m - 1 : 0;
        for (int64_t r = 0; r < m; ++r)
          if (r != s) B[r] = B[r] + A(r, s) * e[s];
        if (!unit) B[s] = A(s, s) * e[s];
      }
    } else {
      const int64_t pairs = m / 2;
      for (int64_t g = 0; g < pairs; ++g) {
        const int64_t p = upper ? m - 2 - 2 * g : 2 * g;
        if (upper) {
          if (unit) {
            B[p] = strmm_leaf_dot(main, e[p], &a[p * lda], e, p);
            B[p + 1] = strmm_leaf_dot(main, e[p + 1], &a[(p + 1) * lda], e, p) + A(p, p + 1) * e[p];
          } else {
            B[p] = A(p, p) * e[p] + strmm_leaf_dot(main, 0.0f, &a[p * lda], e, p);
            B[p + 1] = A(p + 1, p + 1) * e[p + 1] +
                       (A(p, p + 1) * e[p] + strmm_leaf_dot(main, 0.0f, &a[(p + 1) * lda], e, p));
          }
        } else {
          const int64_t l0 = p + 2;
          const float sp = unit ? A(p + 1, p) * e[p + 1] + e[p] : A(p, p) * e[p] + A(p + 1, p) * e[p + 1];
          const float sq = unit ? e[p + 1] : A(p + 1, p + 1) * e[p + 1];
          B[p] = strmm_leaf_dot(main, sp, &a[l0 + p * lda], e + l0, m - l0);
          B[p + 1] = strmm_leaf_dot(main, sq, &a[l0 + (p + 1) * lda], e + l0, m - l0);
        }
      }
      if (m % 2 && !unit) {
        const int64_t s = upper ? 0 : m - 1;
        B[s] = (upper && main) ? A(s, s) * e[s] + 0.0f : e[s] * A(s, s);
      }
    }
  }
}

}  // namespace ref
}  // namespace qvn
