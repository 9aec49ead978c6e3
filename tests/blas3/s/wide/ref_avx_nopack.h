// Reference programs of the avx512 single-precision routines that work
// straight on the caller's arrays when no work buffer can be had (and, for
// SSYMM, for m and n up to 10): SSYMM, STRMM, SSYRK, SSYR2K, SGEMMT, and
// the scale slot's C := s*C. Letters are already decoded.
//
// Scalars are tested by IEEE equality (-0 is zero, NaN equals nothing);
// every factor alpha*x is rounded before it meets B or C; every update is
// one fused multiply-add; the dot products are those of dot16() (two sums
// over blocks of 32 for a first or lone row, one sum taking lane l then
// lane 16+l for the second row of a pair), reduced by halving.
#pragma once

#include <cstdint>

#include "blas3/s/wide/ref_avx_trsm_solve.h"

namespace qvn_test {
namespace sref {

// sl3_scale_avx512: C := s*C, or +0.0 without reading C when s == 0.
inline void sl3_scale_ref(int64_t m, int64_t n, float s, float* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) c[i + j * ldc] = s == 0.0f ? 0.0f : s * c[i + j * ldc];
}

// The alpha = 0 road of the rank-k routines on the rows of column j inside
// the triangle: +0.0 for beta 0, beta*C otherwise.
inline void tri_beta_ref(bool upper, int64_t n, float beta, float* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = upper ? 0 : j; i < (upper ? j + 1 : n); ++i)
      c[i + j * ldc] = beta == 0.0f ? 0.0f : beta * c[i + j * ldc];
}

// ssymm_nopack_avx512. Side L with m = 3, 4, 5 runs unrolled code whose
// association is its own: this program gives the loop form there.
inline void ssymm_nopack_ref(bool left, bool upper, int64_t m, int64_t n, float alpha,
                             const float* a, int64_t lda, const float* b, int64_t ldb, float beta,
                             float* c, int64_t ldc) {
  if (m == 0 || n == 0) return;
  auto A = [&](int64_t r, int64_t s) { return a[r + s * lda]; };
  auto B = [&](int64_t r, int64_t s) { return b[r + s * ldb]; };
  auto C = [&](int64_t r, int64_t s) -> float& { return c[r + s * ldc]; };
  if (alpha == 0.0f) {
    if (beta == 1.0f) return;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) C(i, j) = beta == 0.0f ? 0.0f : beta * C(i, j);
    return;
  }
  if (left) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = upper ? s : m - 1 - s;
        const float t = alpha * B(i, j);
        const int64_t k0 = upper ? 0 : i + 1, cnt = upper ? i : m - 1 - i;
        for (int64_t r = 0; r < cnt; ++r) C(k0 + r, j) = fma(A(k0 + r, i), t, C(k0 + r, j));
        const float d = dot16(
            cnt, [&](int64_t r) { return A(k0 + r, i); }, [&](int64_t r) { return B(k0 + r, j); },
            true);
        const float diag = t * A(i, i), ad = alpha * d;
        C(i, j) = beta != 0.0f ? fma(C(i, j), beta, diag) + ad : diag + ad;
      }
    return;
  }
  // A(r, s) of the full symmetric matrix from the stored triangle.
  auto S = [&](int64_t r, int64_t s) { return (upper ? r <= s : r >= s) ? A(r, s) : A(s, r); };
  for (int64_t j = 0; j < n; ++j) {
    const float t = alpha * A(j, j);
    for (int64_t i = 0; i < m; ++i)
      C(i, j) = beta != 0.0f ? fma(beta, C(i, j), t * B(i, j)) : t * B(i, j);
    for (int64_t k = 0; k < n; ++k) {
      if (k == j) continue;
      const float tk = alpha * S(k, j);
      for (int64_t i = 0; i < m; ++i) C(i, j) = fma(tk, B(i, k), C(i, j));
    }
  }
}

// strmm_nopack_avx512.
inline void strmm_nopack_ref(const tri_case& tc, int64_t m, int64_t n, float alpha, const float* a,
                             int64_t lda, float* b, int64_t ldb) {
  if (n <= 0) return;
  auto A = [&](int64_t r, int64_t s) { return a[r + s * lda]; };
  auto B = [&](int64_t r, int64_t s) -> float& { return b[r + s * ldb]; };
  if (alpha == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) B(i, j) = 0.0f;
    return;
  }
  if (m <= 0) return;
  const bool nonunit = !tc.unit;
  if (tc.left && !tc.trans) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t s = 0; s < m; ++s) {
        const int64_t k = tc.upper ? s : m - 1 - s;
        if (B(k, j) == 0.0f) continue;
        float t = alpha * B(k, j);
        for (int64_t i = tc.upper ? 0 : k + 1; i < (tc.upper ? k : m); ++i)
          B(i, j) = fma(t, A(i, k), B(i, j));
        if (nonunit) t = t * A(k, k);
        B(k, j) = t;
      }
  } else if (tc.left) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = tc.upper ? m - 1 - s : s;
        float v = B(i, j);
        if (nonunit) v = v * A(i, i);
        const int64_t r0 = tc.upper ? 0 : i + 1, len = tc.upper ? i : m - 1 - i;
        if (len > 0)
          v = dot16(
                  len, [&](int64_t r) { return B(r0 + r, j); },
                  [&](int64_t r) { return A(r0 + r, i); }, true) +
              v;
        B(i, j) = v * alpha;
      }
  } else {
    // Right: new column j is the sum over k of column k times op(A)(k, j).
    const bool forward = tc.trans ? tc.upper : !tc.upper;  // increasing step order
    for (int64_t s = 0; s < n; ++s) {
      const int64_t p = forward ? s : n - 1 - s;
      const float t = nonunit ? alpha * A(p, p) : alpha;
      if (!tc.trans) {
        for (int64_t i = 0; i < m; ++i) B(i, p) = t * B(i, p);
        for (int64_t k = tc.upper ? 0 : p + 1; k < (tc.upper ? p : n); ++k) {
          const float g = alpha * A(k, p);
          for (int64_t i = 0; i < m; ++i) B(i, p) = fma(g, B(i, k), B(i, p));
        }
      } else {
        for (int64_t j = tc.upper ? 0 : p + 1; j < (tc.upper ? p : n); ++j) {
          const float g = alpha * A(j, p);
          for (int64_t i = 0; i < m; ++i) B(i, j) = fma(g, B(i, p), B(i, j));
        }
        if (t != 1.0f)
          for (int64_t i = 0; i < m; ++i) B(i, p) = t * B(i, p);
      }
    }
  }
}

// ssyrk_nopack_avx512: C := alpha*op(A)*op(A)^T + beta*C on one triangle.
inline void ssyrk_nopack_ref(bool upper, bool trans, int64_t n, int64_t k, float alpha,
                             const float* a, int64_t lda, float beta, float* c, int64_t ldc) {
  if (n == 0) return;
  if ((alpha == 0.0f || k == 0) && beta == 1.0f) return;
  if (alpha == 0.0f) return tri_beta_ref(upper, n, beta, c, ldc);
  auto C = [&](int64_t r, int64_t s) -> float& { return c[r + s * ldc]; };
  for (int64_t j = 0; j < n; ++j) {
    const int64_t r0 = upper ? 0 : j, cnt = upper ? j + 1 : n - j;
    if (!trans) {
      for (int64_t i = r0; i < r0 + cnt; ++i)
        if (beta != 1.0f) C(i, j) = beta == 0.0f ? 0.0f : beta * C(i, j);
      for (int64_t l = 0; l < k; ++l) {
        const float ajl = a[j + l * lda];
        if (!upper && ajl == 0.0f) continue;
        const float t = alpha * ajl;
        for (int64_t i = r0; i < r0 + cnt; ++i) C(i, j) = fma(t, a[i + l * lda], C(i, j));
      }
      continue;
    }
    for (int64_t q = 0; q < cnt; ++q) {
      const int64_t i = r0 + q;
      const bool second = q % 2 == 1;  // second row of a pair
      const float s = k <= 0 ? 0.0f
                             : dot16(
                                   k, [&](int64_t r) { return a[r + j * lda]; },
                                   [&](int64_t r) { return a[r + i * lda]; }, !second);
      const float as = alpha * s;
      C(i, j) = beta == 0.0f ? as : fma(beta, C(i, j), as);
    }
  }
}

// ssyr2k_nopack_avx512.
inline void ssyr2k_nopack_ref(bool upper, bool trans, int64_t n, int64_t k, float alpha,
                              const float* a, int64_t lda, const float* b, int64_t ldb,
                              float beta, float* c, int64_t ldc) {
  if (n == 0) return;
  if ((alpha == 0.0f || k == 0) && beta == 1.0f) return;
  if (alpha == 0.0f) return tri_beta_ref(upper, n, beta, c, ldc);
  auto C = [&](int64_t r, int64_t s) -> float& { return c[r + s * ldc]; };
  for (int64_t j = 0; j < n; ++j) {
    const int64_t r0 = upper ? 0 : j, cnt = upper ? j + 1 : n - j;
    if (!trans) {
      for (int64_t i = r0; i < r0 + cnt; ++i)
        if (beta != 1.0f) C(i, j) = beta == 0.0f ? 0.0f : beta * C(i, j);
      for (int64_t l = 0; l < k; ++l) {
        const float ajl = a[j + l * lda], bjl = b[j + l * ldb];
        if (ajl == 0.0f && bjl == 0.0f) continue;
        const float bj = alpha * bjl, aj = alpha * ajl;
        for (int64_t i = r0; i < r0 + cnt; ++i)
          C(i, j) = fma(aj, b[i + l * ldb], fma(bj, a[i + l * lda], C(i, j)));
      }
      continue;
    }
    for (int64_t i = r0; i < r0 + cnt; ++i) {
      float p = 0.0f, q = 0.0f;
      if (k > 0) {
        p = dot16(
            k, [&](int64_t r) { return b[r + j * ldb]; }, [&](int64_t r) { return a[r + i * lda]; },
            true);
        q = dot16(
            k, [&](int64_t r) { return a[r + j * lda]; }, [&](int64_t r) { return b[r + i * ldb]; },
            false);
      }
      const float s = p + q;
      if (beta == 0.0f)
        C(i, j) = alpha * s;
      else if (upper)
        C(i, j) = fma(C(i, j), beta, alpha * s);
      else
        C(i, j) = fma(alpha, s, beta * C(i, j));
    }
  }
}

// sgemmt_nopack_avx512: C := alpha*op(A)*op(B) + beta*C on one triangle.
inline void sgemmt_nopack_ref(bool upper, bool transa, bool transb, int64_t n, int64_t k,
                              float alpha, const float* a, int64_t lda, const float* b, int64_t ldb,
                              float beta, float* c, int64_t ldc) {
  if (n == 0) return;
  if ((alpha == 0.0f || k == 0) && beta == 1.0f) return;
  if (alpha == 0.0f) return tri_beta_ref(upper, n, beta, c, ldc);
  auto C = [&](int64_t r, int64_t s) -> float& { return c[r + s * ldc]; };
  auto opb = [&](int64_t l, int64_t j) { return transb ? b[j + l * ldb] : b[l + j * ldb]; };
  for (int64_t j = 0; j < n; ++j) {
    const int64_t r0 = upper ? 0 : j, cnt = upper ? j + 1 : n - j;
    if (!transa) {
      for (int64_t i = r0; i < r0 + cnt; ++i)
        if (beta != 1.0f) C(i, j) = beta == 0.0f ? 0.0f : beta * C(i, j);
      for (int64_t l = 0; l < k; ++l) {
        const float t = alpha * opb(l, j);
        for (int64_t i = r0; i < r0 + cnt; ++i) C(i, j) = fma(t, a[i + l * lda], C(i, j));
      }
      continue;
    }
    for (int64_t q = 0; q < cnt; ++q) {
      const int64_t i = r0 + q;
      const bool second = q % 2 == 1, lone = q == cnt - 1 && cnt % 2 == 1;
      float s = 0.0f;
      if (lone && transb) {
        for (int64_t l = 0; l < k; ++l) s = fma(opb(l, j), a[l + i * lda], s);
      } else if (k > 0) {
        s = dot16(
            k, [&](int64_t r) { return a[r + i * lda]; }, [&](int64_t r) { return opb(r, j); },
            !second);
      }
      const float as = alpha * s;
      C(i, j) = beta == 0.0f ? as : fma(beta, C(i, j), as);
    }
  }
}

}  // namespace sref
}  // namespace qvn_test
