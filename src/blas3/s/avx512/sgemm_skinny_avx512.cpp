// Skinny TN SGEMM of the avx512 target: C := alpha*A^T*B + beta*C for a few
// columns of C, every element a dot product of two contiguous columns,
// straight from the caller's arrays (no packing, no work memory).
//
// Arithmetic of one element: 16 lanes from +0, lane l summing the products
// with k = l mod 16 by fused multiply-adds in ascending k (the last k mod 16
// values loaded under a mask, so nothing past a column is read); the four
// 4-lane quarters added as ((q1 + q0) + q2) + q3, that sum's lanes as
// (l0 + l1) + (l2 + l3); then C := fma(s, alpha, fl(beta*C)), or
// fma(s, alpha, +0) in the beta-zero kernel (C not read).
#include "blas3/s/sl3x_members.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

using V = simd::f32x16;

QVN_SIMD_INLINE float reduce(V v) {
  alignas(64) float l[16];
  simd::storeu(l, v);
  float q[4];
  for (int i = 0; i < 4; ++i) q[i] = ((l[4 + i] + l[i]) + l[8 + i]) + l[12 + i];
  return (q[0] + q[1]) + (q[2] + q[3]);
}

// One step of 16 values of k (len < 16: the last len values, under a mask).
template <int R, int W>
QVN_SIMD_INLINE void step(V (&acc)[R][W], const float* a, int64_t lda, const float* b, int64_t ldb,
                          int64_t len) {
  V x[R], y[W];
  for (int i = 0; i < R; ++i)
    x[i] = len == 16 ? simd::loadu<V>(a + i * lda) : simd::load_partial<V>(a + i * lda, len);
  for (int j = 0; j < W; ++j)
    y[j] = len == 16 ? simd::loadu<V>(b + j * ldb) : simd::load_partial<V>(b + j * ldb, len);
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < W; ++j) acc[i][j] = simd::fma(x[i], y[j], acc[i][j]);
}

// R rows (4, 2 or 1) by W columns (2 or 3) of C.
template <int R, int W, bool Beta0>
QVN_SIMD_INLINE void block(int64_t k, float alpha, const float* a, int64_t lda, const float* b,
                           int64_t ldb, float beta, float* c, int64_t ldc) {
  V acc[R][W];
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < W; ++j) acc[i][j] = simd::zero<V>();
  const int64_t k64 = k & ~int64_t{63};
  int64_t kk = 0;
  for (; kk < k64; kk += 64) {
    step<R, W>(acc, a + kk, lda, b + kk, ldb, 16);
    step<R, W>(acc, a + kk + 16, lda, b + kk + 16, ldb, 16);
    step<R, W>(acc, a + kk + 32, lda, b + kk + 32, ldb, 16);
    step<R, W>(acc, a + kk + 48, lda, b + kk + 48, ldb, 16);
  }
  if (k & 32) {
    step<R, W>(acc, a + kk, lda, b + kk, ldb, 16);
    step<R, W>(acc, a + kk + 16, lda, b + kk + 16, ldb, 16);
    kk += 32;
  }
  if (k & 16) {
    step<R, W>(acc, a + kk, lda, b + kk, ldb, 16);
    kk += 16;
  }
  // Masked lanes load +0 on both sides: their sums gain +0 * +0, which
  // leaves every value a sum from +0 can hold unchanged.
  if (k & 15) step<R, W>(acc, a + kk, lda, b + kk, ldb, k & 15);
  for (int j = 0; j < W; ++j)
    for (int i = 0; i < R; ++i) {
      float* cij = c + i + j * ldc;
      const float t = Beta0 ? 0.0f : beta * *cij;
      *cij = simd::sfma(reduce(acc[i][j]), alpha, t);
    }
}

template <int W, bool Beta0>
void columns(const int64_t* pm, const int64_t* pk, const float* palpha, const float* a,
             const int64_t* plda, const float* b, const int64_t* pldb, const float* pbeta, float* c,
             const int64_t* pldc) {
  const int64_t m = *pm, k = *pk, lda = *plda, ldb = *pldb, ldc = *pldc;
  const float alpha = *palpha, beta = Beta0 ? 0.0f : *pbeta;
  const int64_t m4 = m & ~int64_t{3};
  int64_t i = 0;
  for (; i < m4; i += 4) block<4, W, Beta0>(k, alpha, a + i * lda, lda, b, ldb, beta, c + i, ldc);
  if (m & 2) block<2, W, Beta0>(k, alpha, a + i * lda, lda, b, ldb, beta, c + i, ldc), i += 2;
  if (m & 1) block<1, W, Beta0>(k, alpha, a + i * lda, lda, b, ldb, beta, c + i, ldc);
}

template <bool Beta0>
void kernel(const int64_t* m, const int64_t* w, const int64_t* k, const float* alpha,
            const float* a, const int64_t* lda, const float* b, const int64_t* ldb,
            const float* beta, float* c, const int64_t* ldc) {
  if (*w & 1) columns<3, Beta0>(m, k, alpha, a, lda, b, ldb, beta, c, ldc);
  else columns<2, Beta0>(m, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

}  // namespace

void sgemm_skinny_tn_kernel_avx512(const int64_t* m, const int64_t* w, const int64_t* k,
                                   const float* alpha, const float* a, const int64_t* lda,
                                   const float* b, const int64_t* ldb, const float* beta, float* c,
                                   const int64_t* ldc) {
  kernel<false>(m, w, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
void sgemm_skinny_tn_kernel_beta0_avx512(const int64_t* m, const int64_t* w, const int64_t* k,
                                         const float* alpha, const float* a, const int64_t* lda,
                                         const float* b, const int64_t* ldb, const float* beta,
                                         float* c, const int64_t* ldc) {
  kernel<true>(m, w, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

// The groups by n mod 3: 0 threes; 2 a pair, then threes; 1 two pairs, then
// threes. The kernel is chosen once by beta (a NaN beta is not zero).
void sgemm_skinny_tn_avx512(const int64_t* m, const int64_t* n, const int64_t* k,
                            const float* alpha, const float* a, const int64_t* lda, const float* b,
                            const int64_t* ldb, const float* beta, float* c, const int64_t* ldc) {
  sgemm_skinny_sig* kern =
      *beta == 0.0f ? sgemm_skinny_tn_kernel_beta0_avx512 : sgemm_skinny_tn_kernel_avx512;
  const int64_t nn = *n, r = nn % 3, two = 2, three = 3;
  const int64_t pairs = r == 2 ? 1 : r == 1 ? 2 : 0;
  int64_t col = 0;
  for (int64_t q = 0; q < pairs && col < nn; ++q, col += 2)
    kern(m, &two, k, alpha, a, lda, b + col * *ldb, ldb, beta, c + col * *ldc, ldc);
  for (; col < nn; col += 3)
    kern(m, &three, k, alpha, a, lda, b + col * *ldb, ldb, beta, c + col * *ldc, ldc);
}
QVN_TARGET_NS_END
