// Unpacked DGEMM of the avx target: C := alpha*op(A)*op(B) + beta*C straight
// from the caller's arrays, no packing, no work memory, separate multiplies
// and adds.
//
// NN and NT use the update form: a beta pass, then every element takes
// C + A(i, l)*t(l), t(l) = alpha*b(l, j) rounded once, in increasing l. Tiles
// and step blocks decide only when C is loaded and stored.
// TN and TT use the dot form: each dot product is split into the partial
// sums that its vector loop keeps (fixed per case below), then
// C = beta*C + alpha*s, or alpha*s without reading C when beta is zero.
#include <immintrin.h>

#include "blas3/framework/l3_util.h"
#include "blas3/d/avx/dgemm_avx_kernels.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

inline bool is_n(const char* t) { return l3::letter_is_n(t); }

// (V0 + V2) + (V1 + V3).
QVN_SIMD_INLINE double lane_sum(__m256d v) {
  const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
  return _mm_cvtsd_f64(h) + _mm_cvtsd_f64(_mm_unpackhi_pd(h, h));
}

QVN_SIMD_INLINE double finish(double beta, double alpha, double s, const double* c) {
  return beta == 0.0 ? alpha * s : beta * *c + alpha * s;
}

// ---- update form ------------------------------------------------------------------

void beta_pass(int64_t m, double beta, double* c) {
  if (beta == 1.0) return;
  int64_t i = 0;
  if (beta == 0.0) {
    for (; i + 4 <= m; i += 4) _mm256_storeu_pd(c + i, _mm256_setzero_pd());
    for (; i < m; ++i) c[i] = 0.0;
    return;
  }
  const __m256d vb = _mm256_set1_pd(beta);
  for (; i + 4 <= m; i += 4) _mm256_storeu_pd(c + i, _mm256_mul_pd(vb, _mm256_loadu_pd(c + i)));
  for (; i < m; ++i) c[i] = beta * c[i];
}

// Columns j .. j+W-1 (W = 2 or 1) over the steps l0 .. l0+L-1, L <= 8: the
// scaled B values first, then tiles of 4 rows and single rows.
template <int W>
void update_block(int64_t m, int64_t l0, int64_t L, const double* a, int64_t lda, const double* t,
                  double* c, int64_t ldc) {
  int64_t i = 0;
  for (; i + 4 <= m; i += 4) {
    __m256d acc[W];
    for (int w = 0; w < W; ++w) acc[w] = _mm256_loadu_pd(c + i + w * ldc);
    for (int64_t l = 0; l < L; ++l) {
      const __m256d x = _mm256_loadu_pd(a + i + (l0 + l) * lda);
      for (int w = 0; w < W; ++w)
        acc[w] = _mm256_add_pd(acc[w], _mm256_mul_pd(x, _mm256_broadcast_sd(t + 8 * w + l)));
    }
    for (int w = 0; w < W; ++w) _mm256_storeu_pd(c + i + w * ldc, acc[w]);
  }
  for (; i < m; ++i)
    for (int w = 0; w < W; ++w) {
      double s = c[i + w * ldc];
      for (int64_t l = 0; l < L; ++l) s = s + a[i + (l0 + l) * lda] * t[8 * w + l];
      c[i + w * ldc] = s;
    }
}

template <int W>
void update_columns(bool nb, int64_t m, int64_t j, int64_t k, double alpha, const double* a,
                    int64_t lda, const double* b, int64_t ldb, double beta, double* c,
                    int64_t ldc) {
  for (int w = 0; w < W; ++w) beta_pass(m, beta, c + (j + w) * ldc);
  alignas(32) double t[16];
  for (int64_t l0 = 0; l0 < k; l0 += 8) {
    const int64_t L = k - l0 < 8 ? k - l0 : 8;
    for (int w = 0; w < W; ++w)
      for (int64_t l = 0; l < L; ++l)
        t[8 * w + l] = alpha * (nb ? b[l0 + l + (j + w) * ldb] : b[j + w + (l0 + l) * ldb]);
    update_block<W>(m, l0, L, a, lda, t, c + j * ldc, ldc);
  }
}

// ---- dot form, TN ---------------------------------------------------------------------

double seq(const double* x, const double* y, int64_t from, int64_t k, double s) {
  for (int64_t l = from; l < k; ++l) s = s + x[l] * y[l];
  return s;
}

void tn_pair(int64_t m, int64_t k, double alpha, const double* a, int64_t lda, const double* b0,
             const double* b1, double beta, double* c0, double* c1) {
  const int64_t k16 = k / 16 * 16;
  for (int64_t i = 0; i < m; ++i) {
    const double* x = a + i * lda;
    double s0, s1;
    if (k >= 16) {
      __m256d P = _mm256_setzero_pd(), Q = P, W = P;
      for (int64_t l = 0; l < k16; l += 8) {
        const __m256d x0 = _mm256_loadu_pd(x + l), x1 = _mm256_loadu_pd(x + l + 4);
        P = _mm256_add_pd(P, _mm256_mul_pd(x0, _mm256_loadu_pd(b0 + l)));
        Q = _mm256_add_pd(Q, _mm256_mul_pd(x1, _mm256_loadu_pd(b0 + l + 4)));
        W = _mm256_add_pd(W, _mm256_mul_pd(x0, _mm256_loadu_pd(b1 + l)));
        W = _mm256_add_pd(W, _mm256_mul_pd(x1, _mm256_loadu_pd(b1 + l + 4)));
      }
      s0 = seq(x, b0, k16, k, lane_sum(_mm256_add_pd(P, Q)));
      s1 = seq(x, b1, k16, k, lane_sum(W));
    } else {
      s0 = seq(x, b0, 0, k, 0.0);
      s1 = seq(x, b1, 0, k, 0.0);
    }
    c0[i] = finish(beta, alpha, s0, c0 + i);
    c1[i] = finish(beta, alpha, s1, c1 + i);
  }
}

void tn_single(int64_t m, int64_t k, double alpha, const double* a, int64_t lda, const double* y,
               double beta, double* c) {
  const int64_t k4 = k / 4 * 4, k16 = k / 16 * 16, m4 = m / 4 * 4;
  int64_t i = 0;
  for (; i < m4; i += 4) {
    double s[4];
    if (k >= 4) {
      __m256d acc[4];
      for (int r = 0; r < 4; ++r) acc[r] = _mm256_setzero_pd();
      for (int64_t l = 0; l < k4; l += 4) {
        const __m256d yv = _mm256_loadu_pd(y + l);
        for (int r = 0; r < 4; ++r)
          acc[r] = _mm256_add_pd(acc[r], _mm256_mul_pd(_mm256_loadu_pd(a + (i + r) * lda + l), yv));
      }
      for (int r = 0; r < 4; ++r) s[r] = seq(a + (i + r) * lda, y, k4, k, lane_sum(acc[r]));
    } else {
      for (int r = 0; r < 4; ++r) s[r] = seq(a + (i + r) * lda, y, 0, k, 0.0);
    }
    for (int r = 0; r < 4; ++r) c[i + r] = finish(beta, alpha, s[r], c + i + r);
  }
  for (; i < m; ++i) {
    const double* x = a + i * lda;
    double s;
    if (k >= 16) {
      __m256d R[4];
      for (int q = 0; q < 4; ++q) R[q] = _mm256_setzero_pd();
      for (int64_t l = 0; l < k16; l += 16)
        for (int q = 0; q < 4; ++q)
          R[q] = _mm256_add_pd(R[q], _mm256_mul_pd(_mm256_loadu_pd(x + l + 4 * q),
                                                   _mm256_loadu_pd(y + l + 4 * q)));
      const __m256d v = _mm256_add_pd(_mm256_add_pd(R[0], R[1]), _mm256_add_pd(R[2], R[3]));
      s = seq(x, y, k16, k, lane_sum(v));
    } else {
      s = seq(x, y, 0, k, 0.0);
    }
    c[i] = finish(beta, alpha, s, c + i);
  }
}

// ---- dot form, TT -----------------------------------------------------------------------

// Column pair: B(j, l) and B(j+1, l) are neighbours, so both columns share a
// 2-lane register; each group of four is summed backward.
void tt_pair(int64_t m, int64_t k, double alpha, const double* a, int64_t lda, const double* b,
             int64_t ldb, double beta, double* c0, double* c1) {
  const int64_t k4 = k / 4 * 4;
  for (int64_t i = 0; i < m; ++i) {
    const double* x = a + i * lda;
    __m128d s = _mm_setzero_pd();
    for (int64_t l = 0; l < k4; l += 4) {
      __m128d p[4];
      for (int r = 0; r < 4; ++r)
        p[r] = _mm_mul_pd(_mm_set1_pd(x[l + r]), _mm_loadu_pd(b + (l + r) * ldb));
      s = _mm_add_pd(s, _mm_add_pd(_mm_add_pd(_mm_add_pd(p[3], p[2]), p[1]), p[0]));
    }
    for (int64_t l = k4; l < k; ++l)
      s = _mm_add_pd(s, _mm_mul_pd(_mm_set1_pd(x[l]), _mm_loadu_pd(b + l * ldb)));
    c0[i] = finish(beta, alpha, _mm_cvtsd_f64(s), c0 + i);
    c1[i] = finish(beta, alpha, _mm_cvtsd_f64(_mm_unpackhi_pd(s, s)), c1 + i);
  }
}

// Single column: two groups side by side in a 2-lane register, each summed
// forward; the running sums a0/a1 and b0/b1 are its lanes.
void tt_single(int64_t m, int64_t k, double alpha, const double* a, int64_t lda, const double* y,
               int64_t ldb, double beta, double* c) {
  const int64_t k4 = k / 4 * 4, g = k4 / 4, g8 = g / 8 * 8, r = g - g8;
  for (int64_t i = 0; i < m; ++i) {
    const double* x = a + i * lda;
    auto fwd2 = [&](int64_t h) {  // groups h and h+1
      __m128d p[4];
      for (int q = 0; q < 4; ++q) {
        const int64_t l0 = 4 * h + q, l1 = l0 + 4;
        p[q] = _mm_mul_pd(_mm_setr_pd(x[l0], x[l1]), _mm_setr_pd(y[l0 * ldb], y[l1 * ldb]));
      }
      return _mm_add_pd(_mm_add_pd(_mm_add_pd(p[0], p[1]), p[2]), p[3]);
    };
    double s = 0.0;
    if (g >= 8) {
      __m128d A = _mm_setzero_pd(), B = A;
      for (int64_t h = 0; h < g8; h += 8) {
        A = _mm_add_pd(A, fwd2(h));
        B = _mm_add_pd(B, fwd2(h + 2));
        A = _mm_add_pd(A, fwd2(h + 4));
        B = _mm_add_pd(B, fwd2(h + 6));
      }
      const __m128d v = _mm_add_pd(A, B);
      s = _mm_cvtsd_f64(v) + _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
    }
    if (r >= 2) {
      __m128d cc = _mm_setr_pd(s, 0.0);
      for (int64_t h = g8; h < g8 + r / 2 * 2; h += 2) cc = _mm_add_pd(cc, fwd2(h));
      s = _mm_cvtsd_f64(cc) + _mm_cvtsd_f64(_mm_unpackhi_pd(cc, cc));
    }
    if (r % 2 == 1) {
      const int64_t l = 4 * (g - 1);
      s = s + (((x[l] * y[l * ldb] + x[l + 1] * y[(l + 1) * ldb]) + x[l + 2] * y[(l + 2) * ldb]) +
               x[l + 3] * y[(l + 3) * ldb]);
    }
    for (int64_t l = k4; l < k; ++l) s = s + x[l] * y[l * ldb];
    c[i] = finish(beta, alpha, s, c + i);
  }
}

}  // namespace

void dgemm_nopack_avx(const char* transa, const char* transb, const int64_t* pm, const int64_t* pn,
                      const int64_t* pk, const double* palpha, const double* a, const int64_t* plda,
                      const double* b, const int64_t* pldb, const double* pbeta, double* c,
                      const int64_t* pldc) {
  const int64_t m = *pm, n = *pn, k = *pk, lda = *plda, ldb = *pldb, ldc = *pldc;
  if (m <= 0 || n <= 0) return;
  const double alpha = *palpha, beta = *pbeta;
  const bool na = is_n(transa), nb = is_n(transb);
  const int64_t n2 = n / 2 * 2;
  if (na) {
    for (int64_t j = 0; j < n2; j += 2)
      update_columns<2>(nb, m, j, k, alpha, a, lda, b, ldb, beta, c, ldc);
    if (n & 1) update_columns<1>(nb, m, n - 1, k, alpha, a, lda, b, ldb, beta, c, ldc);
  } else if (nb) {
    const int64_t kk = k > 0 ? k : 0;
    for (int64_t j = 0; j < n2; j += 2)
      tn_pair(m, kk, alpha, a, lda, b + j * ldb, b + (j + 1) * ldb, beta, c + j * ldc,
              c + (j + 1) * ldc);
    if (n & 1) tn_single(m, kk, alpha, a, lda, b + (n - 1) * ldb, beta, c + (n - 1) * ldc);
  } else {
    const int64_t kk = k > 0 ? k : 0;
    for (int64_t j = 0; j < n2; j += 2)
      tt_pair(m, kk, alpha, a, lda, b + j, ldb, beta, c + j * ldc, c + (j + 1) * ldc);
    if (n & 1) tt_single(m, kk, alpha, a, lda, b + (n - 1), ldb, beta, c + (n - 1) * ldc);
  }
  _mm256_zeroupper();
}

QVN_TARGET_NS_END
