// The avx target's unblocked DTRMM: the column loops of the standard
// triangular multiply, in place, for every side, triangle, transposition
// and diagonal. It serves the whole problem when the variant has no work
// buffer and the leftover rows and columns of the left leaf.
//
// Two departures from the textbook loops: on the right side no entry of A
// is tested for zero (an infinity in B meets a zero of A and gives NaN),
// and the transposed left side sums long dot products in four 4-lane
// partial sums (see dot_t). Column work runs on 4-wide vectors, 16
// elements per step, then pairs, then single elements; each element still
// gets one product and one sum per update, in the loops' order.
#include <immintrin.h>

#include <cstring>

#include "blas3/d/avx/dtrmm_avx_kernels.h"
#include "blas3/d/avx/dtrmm_cols_avx.h"
#include "runtime/core.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

using dcols::col_axpy;
using dcols::col_scal;
using dcols::col_zero;

// t + sum of x[k]*y[k], k < c: one at a time below 16 products; else four
// 4-lane sums (lane l of P_g takes product 4g + l of each group of 16, P0
// starts as (t, 0, 0, 0)), joined (P0 + P1) + (P2 + P3), lanes as
// (S0 + S2) + (S1 + S3), the last c mod 16 products one at a time.
QVN_SIMD_INLINE double dot_t(double t, int64_t c, const double* x, const double* y) {
  int64_t k = 0;
  if (c >= 16) {
    __m256d p0 = _mm256_setr_pd(t, 0.0, 0.0, 0.0), p1 = _mm256_setzero_pd();
    __m256d p2 = _mm256_setzero_pd(), p3 = _mm256_setzero_pd();
    for (; k + 16 <= c; k += 16) {
      p0 = _mm256_add_pd(p0, _mm256_mul_pd(_mm256_loadu_pd(x + k), _mm256_loadu_pd(y + k)));
      p1 = _mm256_add_pd(p1, _mm256_mul_pd(_mm256_loadu_pd(x + k + 4), _mm256_loadu_pd(y + k + 4)));
      p2 = _mm256_add_pd(p2, _mm256_mul_pd(_mm256_loadu_pd(x + k + 8), _mm256_loadu_pd(y + k + 8)));
      p3 = _mm256_add_pd(p3, _mm256_mul_pd(_mm256_loadu_pd(x + k + 12), _mm256_loadu_pd(y + k + 12)));
    }
    const __m256d s = _mm256_add_pd(_mm256_add_pd(p0, p1), _mm256_add_pd(p2, p3));
    // (S0 + S2, S1 + S3), then their sum.
    const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1));
    t = _mm_cvtsd_f64(h) + _mm_cvtsd_f64(_mm_unpackhi_pd(h, h));
  }
  for (; k < c; ++k) t = t + x[k] * y[k];
  return t;
}

}  // namespace

void dtrmm_unblocked_avx(const char* side, const char* uplo, const char* transa, const char* diag,
                         const int64_t* m_, const int64_t* n_, const double* alpha_,
                         const double* a, const int64_t* lda_, double* b, const int64_t* ldb_) {
  const bool left = LSAME(side, "L") != 0;
  const bool nounit = LSAME(diag, "N") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const int64_t m = *m_, n = *n_, lda = *lda_, ldb = *ldb_;
  if (n == 0) return;
  const double alpha = *alpha_;
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j) col_zero(m, b + j * ldb);
    return;
  }
  if (n < 1) return;
  auto A = [&](int64_t i, int64_t k) { return a[i + k * lda]; };
  auto col = [&](int64_t j) { return b + j * ldb; };
  if (left) {
    if (LSAME(transa, "N")) {
      for (int64_t j = 0; j < n; ++j) {
        double* bj = col(j);
        if (upper) {
          for (int64_t k = 0; k < m; ++k) {
            if (bj[k] == 0.0) continue;
            double t = alpha * bj[k];
            col_axpy(k, t, a + k * lda, bj);
            if (nounit) t = t * A(k, k);
            bj[k] = t;
          }
        } else {
          for (int64_t k = m - 1; k >= 0; --k) {
            if (bj[k] == 0.0) continue;
            const double t = alpha * bj[k];
            bj[k] = nounit ? t * A(k, k) : t;
            col_axpy(m - k - 1, t, a + (k + 1) + k * lda, bj + k + 1);
          }
        }
      }
    } else {
      for (int64_t j = 0; j < n; ++j) {
        double* bj = col(j);
        if (upper) {
          for (int64_t i = m - 1; i >= 0; --i) {
            double t = bj[i];
            if (nounit) t = t * A(i, i);
            bj[i] = dot_t(t, i, a + i * lda, bj) * alpha;
          }
        } else {
          for (int64_t i = 0; i < m; ++i) {
            double t = bj[i];
            if (nounit) t = t * A(i, i);
            bj[i] = dot_t(t, m - i - 1, a + (i + 1) + i * lda, bj + i + 1) * alpha;
          }
        }
      }
    }
    return;
  }
  if (LSAME(transa, "N")) {
    auto step = [&](int64_t j) {
      double t = alpha;
      if (nounit) t = t * A(j, j);
      col_scal(m, t, col(j));
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : n;
      for (int64_t k = k0; k < k1; ++k) col_axpy(m, alpha * A(k, j), col(k), col(j));
    };
    if (upper)
      for (int64_t j = n - 1; j >= 0; --j) step(j);
    else
      for (int64_t j = 0; j < n; ++j) step(j);
  } else {
    auto step = [&](int64_t k) {
      const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : n;
      for (int64_t j = j0; j < j1; ++j) col_axpy(m, alpha * A(j, k), col(k), col(j));
      double t = alpha;
      if (nounit) t = t * A(k, k);
      if (t != 1.0) col_scal(m, t, col(k));
    };
    if (upper)
      for (int64_t k = 0; k < n; ++k) step(k);
    else
      for (int64_t k = n - 1; k >= 0; --k) step(k);
  }
}

QVN_TARGET_NS_END
