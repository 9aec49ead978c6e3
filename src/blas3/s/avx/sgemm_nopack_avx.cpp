// The unpacked SGEMM kernel of the avx target: C := alpha*op(A)*op(B) +
// beta*C straight on the caller's arrays, for the shapes below the kernel
// object's minimums and as the blocked driver's fallback.
//
// Plain A (NN, NT): C is scaled by beta (+0 stored for beta zero, nothing
// done for beta one), then every element receives A(i,l)*t(l,j), t =
// alpha*op(B)(l,j), in ascending l: the plain column-oriented loop, so the
// row blocking never shows in the bits.
//
// Transposed A (TN, TT): each element is a dot product s stored once as
// alpha*s (beta zero, C not read) or beta*C + alpha*s. TN sums by column
// place: the first column of a pair in two 8-lane chains over blocks of
// 16, the second in one chain taking both halves of each block, the lone
// last column in one chain over blocks of 8 for its first 4*floor(m/4) rows
// and as a first column below; each then reduces with
// h_q = x_q + x_(q+4), (h0 + h2) + (h1 + h3), and adds the tail one term at a
// time (below one block: the plain sum). TT adds four-term dot products
// (p0 + p1) + (p2 + p3) block by block, then the tail.
#include "blas3/framework/l3_util.h"
#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f32x8;

QVN_SIMD_INLINE f32x8 ld8(const float* p, int64_t rows) {
  return rows >= 8 ? simd::loadu<f32x8>(p) : simd::load_partial<f32x8>(p, rows);
}
QVN_SIMD_INLINE void st8(float* p, f32x8 v, int64_t rows) {
  if (rows >= 8) simd::storeu(p, v);
  else simd::store_partial(p, v, rows);
}

// ---- plain A --------------------------------------------------------------------------------
template <bool TB, int CW>
QVN_SIMD_INLINE void plain_columns(int64_t j, int64_t M, int64_t K, float alpha, const float* a,
                                   int64_t lda, const float* b, int64_t ldb, float beta, float* c,
                                   int64_t ldc) {
  auto bat = [&](int64_t l, int q) { return TB ? b[(j + q) + l * ldb] : b[l + (j + q) * ldb]; };
  const f32x8 vb = simd::broadcast<f32x8>(beta);
  for (int64_t i = 0; i < M; i += 8) {
    const int64_t rows = M - i < 8 ? M - i : 8;
    f32x8 cv[CW];
    for (int q = 0; q < CW; ++q) {
      float* cp = c + i + (j + q) * ldc;
      if (beta == 0.0f) cv[q] = simd::zero<f32x8>();
      else if (beta == 1.0f) cv[q] = ld8(cp, rows);
      else cv[q] = simd::mul(vb, ld8(cp, rows));
    }
    for (int64_t l = 0; l < K; ++l) {
      const f32x8 av = ld8(a + i + l * lda, rows);
      for (int q = 0; q < CW; ++q)
        cv[q] = simd::add(cv[q], simd::mul(av, simd::broadcast<f32x8>(alpha * bat(l, q))));
    }
    for (int q = 0; q < CW; ++q) st8(c + i + (j + q) * ldc, cv[q], rows);
  }
}

template <bool TB>
void plain_a(int64_t M, int64_t N, int64_t K, float alpha, const float* a, int64_t lda,
             const float* b, int64_t ldb, float beta, float* c, int64_t ldc) {
  int64_t j = 0;
  for (; j + 2 <= N; j += 2) plain_columns<TB, 2>(j, M, K, alpha, a, lda, b, ldb, beta, c, ldc);
  if (j < N) plain_columns<TB, 1>(j, M, K, alpha, a, lda, b, ldb, beta, c, ldc);
}

// ---- transposed A ---------------------------------------------------------------------------
QVN_SIMD_INLINE float reduce8(f32x8 x) {
  alignas(32) float v[8];
  simd::store(v, x);
  float h[4];
  for (int q = 0; q < 4; ++q) h[q] = v[q] + v[q + 4];
  return (h[0] + h[2]) + (h[1] + h[3]);
}

// x (contiguous in l) dotted with y. Form 2: two chains over blocks of 16;
// form 1: one chain, both halves of each block; form 8: one chain over
// blocks of 8.
template <int Form>
QVN_SIMD_INLINE float dot_tn(const float* x, const float* y, int64_t K) {
  constexpr int64_t blk = Form == 8 ? 8 : 16;
  if (K < blk) {
    float s = 0.0f;
    for (int64_t l = 0; l < K; ++l) s = s + x[l] * y[l];
    return s;
  }
  const int64_t kv = K / blk * blk;
  f32x8 u = simd::zero<f32x8>(), w = simd::zero<f32x8>();
  for (int64_t b0 = 0; b0 < kv; b0 += blk) {
    const f32x8 lo = simd::mul(simd::loadu<f32x8>(x + b0), simd::loadu<f32x8>(y + b0));
    if (Form == 8) {
      u = simd::add(u, lo);
    } else {
      const f32x8 hi = simd::mul(simd::loadu<f32x8>(x + b0 + 8), simd::loadu<f32x8>(y + b0 + 8));
      if (Form == 1) u = simd::add(simd::add(u, lo), hi);
      else u = simd::add(u, lo), w = simd::add(w, hi);
    }
  }
  float s = reduce8(Form == 2 ? simd::add(u, w) : u);
  for (int64_t l = kv; l < K; ++l) s = s + x[l] * y[l];
  return s;
}

QVN_SIMD_INLINE void store_dot(float* cp, float s, float alpha, float beta) {
  *cp = beta == 0.0f ? alpha * s : beta * *cp + alpha * s;
}

void tn(int64_t M, int64_t N, int64_t K, float alpha, const float* a, int64_t lda, const float* b,
        int64_t ldb, float beta, float* c, int64_t ldc) {
  int64_t j = 0;
  for (; j + 2 <= N; j += 2)
    for (int64_t i = 0; i < M; ++i) {
      const float* x = a + i * lda;
      store_dot(c + i + j * ldc, dot_tn<2>(x, b + j * ldb, K), alpha, beta);
      store_dot(c + i + (j + 1) * ldc, dot_tn<1>(x, b + (j + 1) * ldb, K), alpha, beta);
    }
  if (j < N) {
    const int64_t m4 = M / 4 * 4;
    for (int64_t i = 0; i < M; ++i) {
      const float s = i < m4 ? dot_tn<8>(a + i * lda, b + j * ldb, K)
                             : dot_tn<2>(a + i * lda, b + j * ldb, K);
      store_dot(c + i + j * ldc, s, alpha, beta);
    }
  }
}

void tt(int64_t M, int64_t N, int64_t K, float alpha, const float* a, int64_t lda, const float* b,
        int64_t ldb, float beta, float* c, int64_t ldc) {
  const int64_t k4 = K > 0 ? K / 4 * 4 : 0;
  for (int64_t j = 0; j < N; ++j)
    for (int64_t i = 0; i < M; ++i) {
      const float* x = a + i * lda;
      const float* y = b + j;
      float s = 0.0f;
      // DPPS rounds each product, the two pair sums and their sum:
      // (p0 + p1) + (p2 + p3).
      for (int64_t l = 0; l < k4; l += 4) {
        const __m128 yv = _mm_setr_ps(y[l * ldb], y[(l + 1) * ldb], y[(l + 2) * ldb], y[(l + 3) * ldb]);
        s = s + _mm_cvtss_f32(_mm_dp_ps(_mm_loadu_ps(x + l), yv, 0xF1));
      }
      for (int64_t l = k4; l < K; ++l) s = s + x[l] * y[l * ldb];
      store_dot(c + i + j * ldc, s, alpha, beta);
    }
}

}  // namespace

void sgemm_nopack_avx(QVN_GEMM_PARAMS(float)) {
  const int64_t M = *m, N = *n, K = *k;
  if (M <= 0 || N <= 0) return;
  const float al = *alpha, be = *beta;
  const bool ta = !l3::letter_is_n(transa), tb = !l3::letter_is_n(transb);
  if (!ta) {
    if (tb) plain_a<true>(M, N, K, al, a, *lda, b, *ldb, be, c, *ldc);
    else plain_a<false>(M, N, K, al, a, *lda, b, *ldb, be, c, *ldc);
  } else if (!tb) {
    tn(M, N, K, al, a, *lda, b, *ldb, be, c, *ldc);
  } else {
    tt(M, N, K, al, a, *lda, b, *ldb, be, c, *ldc);
  }
}

QVN_TARGET_NS_END
