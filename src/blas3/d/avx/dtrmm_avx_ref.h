// Scalar reference programs of the avx target's double-precision TRMM
// kernels: each performs, element by element, the sequence of roundings its
// vector kernel fixes. Baseline code for the tests.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

inline bool dtrxm_is(const char* c, char up) { return (*c & ~0x20) == up; }

// The plain-loop product of every case. The transposed left side sums each
// element's products one at a time below 16 of them, otherwise in four
// 4-lane partial sums (group of 16: products 0-3 into P0, 4-7 into P1, ...;
// P0 starts with temp in lane 0), joined as (P0 + P1) + (P2 + P3), lanes as
// (S0 + S2) + (S1 + S3), the last c mod 16 products one at a time.
inline void dtrmm_unblocked_avx_ref(char side, char uplo, char transa, char diag, int64_t m,
                                    int64_t n, double alpha, const double* a, int64_t lda,
                                    double* b, int64_t ldb) {
  const bool left = dtrxm_is(&side, 'L'), upper = dtrxm_is(&uplo, 'U');
  const bool notr = dtrxm_is(&transa, 'N'), nounit = dtrxm_is(&diag, 'N');
  auto A = [&](int64_t i, int64_t k) { return a[i + k * lda]; };
  auto B = [&](int64_t i, int64_t j) -> double& { return b[i + j * ldb]; };
  if (n == 0) return;
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) B(i, j) = 0.0;
    return;
  }
  if (n < 1) return;
  if (left && notr) {
    for (int64_t j = 0; j < n; ++j) {
      if (upper) {
        for (int64_t k = 0; k < m; ++k) {
          if (B(k, j) == 0.0) continue;
          double t = alpha * B(k, j);
          for (int64_t i = 0; i < k; ++i) B(i, j) = B(i, j) + t * A(i, k);
          if (nounit) t = t * A(k, k);
          B(k, j) = t;
        }
      } else {
        for (int64_t k = m - 1; k >= 0; --k) {
          if (B(k, j) == 0.0) continue;
          const double t = alpha * B(k, j);
          B(k, j) = nounit ? t * A(k, k) : t;
          for (int64_t i = k + 1; i < m; ++i) B(i, j) = B(i, j) + t * A(i, k);
        }
      }
    }
  } else if (left) {
    auto dot = [&](double t, int64_t i, int64_t k0, int64_t k1, int64_t j) {
      const int64_t c = k1 - k0;
      int64_t k = k0;
      if (c >= 16) {
        double P[4][4] = {{t, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        for (; k + 16 <= k1; k += 16)
          for (int g = 0; g < 4; ++g)
            for (int l = 0; l < 4; ++l)
              P[g][l] = P[g][l] + A(k + 4 * g + l, i) * B(k + 4 * g + l, j);
        double S[4];
        for (int l = 0; l < 4; ++l) S[l] = (P[0][l] + P[1][l]) + (P[2][l] + P[3][l]);
        t = (S[0] + S[2]) + (S[1] + S[3]);
      }
      for (; k < k1; ++k) t = t + A(k, i) * B(k, j);
      return t;
    };
    for (int64_t j = 0; j < n; ++j) {
      if (upper) {
        for (int64_t i = m - 1; i >= 0; --i) {
          double t = B(i, j);
          if (nounit) t = t * A(i, i);
          B(i, j) = dot(t, i, 0, i, j) * alpha;
        }
      } else {
        for (int64_t i = 0; i < m; ++i) {
          double t = B(i, j);
          if (nounit) t = t * A(i, i);
          B(i, j) = dot(t, i, i + 1, m, j) * alpha;
        }
      }
    }
  } else if (notr) {
    auto col = [&](int64_t j) {
      double t = alpha;
      if (nounit) t = t * A(j, j);
      for (int64_t i = 0; i < m; ++i) B(i, j) = t * B(i, j);
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : n;
      for (int64_t k = k0; k < k1; ++k) {
        const double s = alpha * A(k, j);
        for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) + s * B(i, k);
      }
    };
    if (upper)
      for (int64_t j = n - 1; j >= 0; --j) col(j);
    else
      for (int64_t j = 0; j < n; ++j) col(j);
  } else {
    auto col = [&](int64_t k) {
      const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : n;
      for (int64_t j = j0; j < j1; ++j) {
        const double s = alpha * A(j, k);
        for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) + s * B(i, k);
      }
      double t = alpha;
      if (nounit) t = t * A(k, k);
      if (t != 1.0)
        for (int64_t i = 0; i < m; ++i) B(i, k) = t * B(i, k);
    };
    if (upper)
      for (int64_t k = 0; k < n; ++k) col(k);
    else
      for (int64_t k = n - 1; k >= 0; --k) col(k);
  }
}

}  // namespace ref
}  // namespace qvn
