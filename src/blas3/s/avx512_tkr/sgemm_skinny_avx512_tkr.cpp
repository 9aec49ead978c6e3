// Skinny TN SGEMM of the avx512_tkr target (op(A) = A^T, op(B) = B, two to
// seven columns): each element is a dot product of two contiguous columns.
//
// Arithmetic, element by element: a 16-lane sum in which lane l takes the
// products of depths l, l + 16, l + 32, ... by fused multiply-adds in
// ascending depth from +0.0 (the last partial vector under a lane mask,
// the other lanes untouched); the four quarters of 4 lanes are added as
// ((q1 + q0) + q2) + q3, then the four lanes as (l0 + l1) + (l2 + l3).
// beta != 0: C := fma(s, alpha, beta*C) with beta*C rounded; beta == 0:
// C := fma(s, alpha, +0.0), C not read.
//
// Columns go in groups of three, with one or two leading groups of two
// when n mod 3 is 2 or 1; rows in blocks of four, then two, then one.
#include <immintrin.h>

#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

QVN_SIMD_INLINE float reduce16(__m512 v) {
  const __m128 q0 = _mm512_castps512_ps128(v), q1 = _mm512_extractf32x4_ps(v, 1),
               q2 = _mm512_extractf32x4_ps(v, 2), q3 = _mm512_extractf32x4_ps(v, 3);
  const __m128 q = _mm_add_ps(_mm_add_ps(_mm_add_ps(q1, q0), q2), q3);
  alignas(16) float l[4];
  _mm_store_ps(l, q);
  return (l[0] + l[1]) + (l[2] + l[3]);
}

// R rows x W columns of sums over the whole depth.
template <int R, int W>
QVN_SIMD_INLINE void block(int64_t k, const float* a, int64_t lda, const float* b, int64_t ldb,
                           float (&out)[R][W]) {
  __m512 acc[R][W];
  for (int r = 0; r < R; ++r)
    for (int w = 0; w < W; ++w) acc[r][w] = _mm512_setzero_ps();
  auto step = [&](int64_t p) {
    __m512 x[R], y[W];
    for (int r = 0; r < R; ++r) x[r] = _mm512_loadu_ps(a + r * lda + p);
    for (int w = 0; w < W; ++w) y[w] = _mm512_loadu_ps(b + w * ldb + p);
    for (int r = 0; r < R; ++r)
      for (int w = 0; w < W; ++w) acc[r][w] = _mm512_fmadd_ps(x[r], y[w], acc[r][w]);
  };
  int64_t p = 0;
  for (; p + 64 <= k; p += 64) step(p), step(p + 16), step(p + 32), step(p + 48);
  if (k & 32) step(p), step(p + 16), p += 32;
  if (k & 16) step(p), p += 16;
  if (const int t = static_cast<int>(k & 15)) {
    const __mmask16 mk = static_cast<__mmask16>((1u << t) - 1u);
    __m512 x[R], y[W];
    for (int r = 0; r < R; ++r) x[r] = _mm512_maskz_loadu_ps(mk, a + r * lda + p);
    for (int w = 0; w < W; ++w) y[w] = _mm512_maskz_loadu_ps(mk, b + w * ldb + p);
    for (int r = 0; r < R; ++r)
      for (int w = 0; w < W; ++w) acc[r][w] = _mm512_mask3_fmadd_ps(x[r], y[w], acc[r][w], mk);
  }
  for (int r = 0; r < R; ++r)
    for (int w = 0; w < W; ++w) out[r][w] = reduce16(acc[r][w]);
}

template <int R, int W, bool Beta0>
QVN_SIMD_INLINE void rows(int64_t k, float alpha, const float* a, int64_t lda, const float* b,
                          int64_t ldb, float beta, float* c, int64_t ldc) {
  float s[R][W];
  block<R, W>(k, a, lda, b, ldb, s);
  for (int w = 0; w < W; ++w)
    for (int r = 0; r < R; ++r) {
      float& e = c[r + w * ldc];
      e = Beta0 ? __builtin_fmaf(s[r][w], alpha, 0.0f)
                : __builtin_fmaf(s[r][w], alpha, beta * e);
    }
}

template <int W, bool Beta0>
void group(int64_t m, int64_t k, float alpha, const float* a, int64_t lda, const float* b,
           int64_t ldb, float beta, float* c, int64_t ldc) {
  int64_t i = 0;
  for (; i + 4 <= m; i += 4)
    rows<4, W, Beta0>(k, alpha, a + i * lda, lda, b, ldb, beta, c + i, ldc);
  if (m & 2) rows<2, W, Beta0>(k, alpha, a + i * lda, lda, b, ldb, beta, c + i, ldc), i += 2;
  if (m & 1) rows<1, W, Beta0>(k, alpha, a + i * lda, lda, b, ldb, beta, c + i, ldc);
}

template <bool Beta0>
void kernel(const int64_t* m, const int64_t* n, const int64_t* k, const float* alpha,
            const float* a, const int64_t* lda, const float* b, const int64_t* ldb,
            const float* beta, float* c, const int64_t* ldc) {
  const float be = Beta0 ? 0.0f : *beta;
  if (*n == 3) group<3, Beta0>(*m, *k, *alpha, a, *lda, b, *ldb, be, c, *ldc);
  else if (*n == 2) group<2, Beta0>(*m, *k, *alpha, a, *lda, b, *ldb, be, c, *ldc);
}

}  // namespace

void sgemm_skinny_tn_kernel_avx512_tkr(const int64_t* m, const int64_t* n, const int64_t* k,
                                       const float* alpha, const float* a, const int64_t* lda,
                                       const float* b, const int64_t* ldb, const float* beta,
                                       float* c, const int64_t* ldc) {
  kernel<false>(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
void sgemm_skinny_tn_kernel_beta0_avx512_tkr(const int64_t* m, const int64_t* n,
                                             const int64_t* k, const float* alpha,
                                             const float* a, const int64_t* lda, const float* b,
                                             const int64_t* ldb, const float* beta, float* c,
                                             const int64_t* ldc) {
  kernel<true>(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void sgemm_skinny_tn_avx512_tkr(const int64_t* m, const int64_t* n, const int64_t* k,
                                const float* alpha, const float* a, const int64_t* lda,
                                const float* b, const int64_t* ldb, const float* beta, float* c,
                                const int64_t* ldc) {
  auto* kern = *beta == 0.0f ? sgemm_skinny_tn_kernel_beta0_avx512_tkr
                             : sgemm_skinny_tn_kernel_avx512_tkr;
  const int64_t nn = *n, r = nn % 3;
  int64_t j = 0;
  const int64_t twos = r == 2 ? 1 : r == 1 ? 2 : 0;
  for (int64_t g = 0; g < twos; ++g, j += 2) {
    const int64_t w = 2;
    kern(m, &w, k, alpha, a, lda, b + j * *ldb, ldb, beta, c + j * *ldc, ldc);
  }
  for (; j < nn; j += 3) {
    const int64_t w = 3;
    kern(m, &w, k, alpha, a, lda, b + j * *ldb, ldb, beta, c + j * *ldc, ldc);
  }
}

QVN_TARGET_NS_END
