// The unpacked small-matrix SGEMM kernels of the avx target: one template
// per case pair (NN/NT, TN, TT, the fixed 6 x 6 depth-6 shape), each
// instantiated for beta zero (C stored, never read) and any other beta
// (C := (beta*C) + (alpha*S)). No size limit; nothing outside the logical
// operands is read or written (partial vectors go through lane masks).
#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace sgemm_small_impl {
namespace {

using simd::f32x8;

QVN_SIMD_INLINE f32x8 ld8(const float* p, int64_t rows) {
  return rows >= 8 ? simd::loadu<f32x8>(p) : simd::load_partial<f32x8>(p, rows);
}
QVN_SIMD_INLINE void st8(float* p, f32x8 v, int64_t rows) {
  if (rows >= 8) simd::storeu(p, v);
  else simd::store_partial(p, v, rows);
}

// The single update of one C vector.
template <bool Beta0>
QVN_SIMD_INLINE void update(float* cp, f32x8 s, f32x8 va, f32x8 vb, int64_t rows) {
  f32x8 r = simd::mul(va, s);
  if (!Beta0) r = simd::add(simd::mul(vb, ld8(cp, rows)), r);
  st8(cp, r, rows);
}

// ---- NN and NT ----------------------------------------------------------------------------------
// A tile of NV row vectors (the last one `last` rows deep) by CW columns.
// Split: even and odd depths in two accumulators (the narrow column
// stages); otherwise one accumulator from +0 in ascending depth.
template <bool TB, bool Beta0, int NV, int CW, bool Split>
QVN_SIMD_INLINE void nn_tile(int64_t i, int64_t j, int64_t last, int64_t K, const float* a,
                             int64_t lda, const float* b, int64_t ldb, float* c, int64_t ldc,
                             f32x8 va, f32x8 vb) {
  auto rows = [&](int v) { return v == NV - 1 ? last : int64_t{8}; };
  auto bat = [&](int64_t l, int q) { return TB ? b[(j + q) + l * ldb] : b[l + (j + q) * ldb]; };
  f32x8 e[CW][NV], o[CW][NV];
  for (int q = 0; q < CW; ++q)
    for (int v = 0; v < NV; ++v) e[q][v] = o[q][v] = simd::zero<f32x8>();
  auto step = [&](int64_t l, f32x8 (&acc)[CW][NV]) {
    f32x8 av[NV];
    for (int v = 0; v < NV; ++v) av[v] = ld8(a + i + 8 * v + l * lda, rows(v));
    for (int q = 0; q < CW; ++q) {
      const f32x8 bv = simd::broadcast<f32x8>(bat(l, q));
      for (int v = 0; v < NV; ++v) acc[q][v] = simd::add(acc[q][v], simd::mul(av[v], bv));
    }
  };
  if (!Split) {
    for (int64_t l = 0; l < K; ++l) step(l, e);
  } else {
    int64_t l = 0;
    for (; l + 1 < K; l += 2) step(l, e), step(l + 1, o);
    for (int q = 0; q < CW; ++q)
      for (int v = 0; v < NV; ++v) e[q][v] = simd::add(e[q][v], o[q][v]);
    if (l < K) step(l, e);
  }
  for (int q = 0; q < CW; ++q)
    for (int v = 0; v < NV; ++v)
      update<Beta0>(c + i + 8 * v + (j + q) * ldc, e[q][v], va, vb, rows(v));
}

template <bool TB, bool Beta0, int CW, bool Split>
QVN_SIMD_INLINE void nn_columns(int64_t j, int64_t M, int64_t K, const float* a, int64_t lda,
                                const float* b, int64_t ldb, float* c, int64_t ldc, f32x8 va,
                                f32x8 vb) {
  int64_t i = 0;
  for (; i + 16 <= M; i += 16)
    nn_tile<TB, Beta0, 2, CW, Split>(i, j, 8, K, a, lda, b, ldb, c, ldc, va, vb);
  if (M - i >= 8) {
    nn_tile<TB, Beta0, 1, CW, Split>(i, j, 8, K, a, lda, b, ldb, c, ldc, va, vb);
    i += 8;
  }
  if (M > i) nn_tile<TB, Beta0, 1, CW, Split>(i, j, M - i, K, a, lda, b, ldb, c, ldc, va, vb);
}

template <bool TB, bool Beta0>
void nn_kernel(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb;
  const int64_t M = *m, N = *n, K = *k, la = *lda, lb = *ldb, lc = *ldc;
  const f32x8 va = simd::broadcast<f32x8>(*alpha);
  const f32x8 vb = simd::broadcast<f32x8>(Beta0 ? 0.0f : *beta);
  if (M <= 0 || N <= 0) return;
  int64_t j = 0;
  for (; j + 4 <= N; j += 4) nn_columns<TB, Beta0, 4, false>(j, M, K, a, la, b, lb, c, lc, va, vb);
  if (N - j >= 2) {
    nn_columns<TB, Beta0, 2, true>(j, M, K, a, la, b, lb, c, lc, va, vb);
    j += 2;
  }
  if (j < N) nn_columns<TB, Beta0, 1, true>(j, M, K, a, la, b, lb, c, lc, va, vb);
}

// ---- TN -------------------------------------------------------------------------------------------
// Eight lane chains along K for each element of an R x CW tile, the last
// chunk masked to K mod 8 lanes, then ((s0+s1)+(s4+s5))+((s2+s3)+(s6+s7)).
QVN_SIMD_INLINE float pairs_tree(f32x8 v) {
  alignas(32) float s[8];
  simd::store(s, v);
  return ((s[0] + s[1]) + (s[4] + s[5])) + ((s[2] + s[3]) + (s[6] + s[7]));
}

template <bool Beta0, int R, int CW>
QVN_SIMD_INLINE void tn_tile(int64_t i, int64_t j, int64_t K, const float* a, int64_t lda,
                             const float* b, int64_t ldb, float* c, int64_t ldc, float alpha,
                             float beta) {
  f32x8 acc[R][CW];
  for (int r = 0; r < R; ++r)
    for (int q = 0; q < CW; ++q) acc[r][q] = simd::zero<f32x8>();
  for (int64_t l0 = 0; l0 < K; l0 += 8) {
    const int64_t w = K - l0 < 8 ? K - l0 : 8;
    f32x8 av[R], bv[CW];
    for (int r = 0; r < R; ++r) av[r] = ld8(a + l0 + (i + r) * lda, w);
    for (int q = 0; q < CW; ++q) bv[q] = ld8(b + l0 + (j + q) * ldb, w);
    for (int r = 0; r < R; ++r)
      for (int q = 0; q < CW; ++q) acc[r][q] = simd::add(acc[r][q], simd::mul(av[r], bv[q]));
  }
  for (int q = 0; q < CW; ++q)
    for (int r = 0; r < R; ++r) {
      float& x = c[i + r + (j + q) * ldc];
      const float s = alpha * pairs_tree(acc[r][q]);
      x = Beta0 ? s : beta * x + s;
    }
}

template <bool Beta0, int CW>
QVN_SIMD_INLINE void tn_columns(int64_t j, int64_t M, int64_t K, const float* a, int64_t lda,
                                const float* b, int64_t ldb, float* c, int64_t ldc, float alpha,
                                float beta) {
  int64_t i = 0;
  for (; i + 4 <= M; i += 4) tn_tile<Beta0, 4, CW>(i, j, K, a, lda, b, ldb, c, ldc, alpha, beta);
  if (M - i >= 2) {
    tn_tile<Beta0, 2, CW>(i, j, K, a, lda, b, ldb, c, ldc, alpha, beta);
    i += 2;
  }
  if (i < M) tn_tile<Beta0, 1, CW>(i, j, K, a, lda, b, ldb, c, ldc, alpha, beta);
}

template <bool Beta0>
void tn_kernel(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb;
  const int64_t M = *m, N = *n, K = *k, la = *lda, lb = *ldb, lc = *ldc;
  const float al = *alpha, be = Beta0 ? 0.0f : *beta;
  if (M <= 0 || N <= 0) return;
  int64_t j = 0;
  for (; j + 2 <= N; j += 2) tn_columns<Beta0, 2>(j, M, K, a, la, b, lb, c, lc, al, be);
  if (j < N) tn_columns<Beta0, 1>(j, M, K, a, la, b, lb, c, lc, al, be);
}

// ---- TT -------------------------------------------------------------------------------------------
// Lanes along the columns of C: per depth, the W values op(B)(l, j..) are
// one load of row l of the stored B and each row's op(A) value is
// broadcast; every element sums from +0 in ascending depth.
template <bool Beta0, int R>
QVN_SIMD_INLINE void tt_tile(int64_t i, int64_t j, int64_t w, int64_t K, const float* a,
                             int64_t lda, const float* b, int64_t ldb, float* c, int64_t ldc,
                             float alpha, float beta) {
  f32x8 acc[R];
  for (int r = 0; r < R; ++r) acc[r] = simd::zero<f32x8>();
  for (int64_t l = 0; l < K; ++l) {
    const f32x8 bv = ld8(b + j + l * ldb, w);
    for (int r = 0; r < R; ++r)
      acc[r] = simd::add(acc[r], simd::mul(simd::broadcast<f32x8>(a[l + (i + r) * lda]), bv));
  }
  for (int r = 0; r < R; ++r) {
    alignas(32) float s[8];
    simd::store(s, acc[r]);
    for (int64_t q = 0; q < w; ++q) {
      float& x = c[i + r + (j + q) * ldc];
      const float t = alpha * s[q];
      x = Beta0 ? t : beta * x + t;
    }
  }
}

template <bool Beta0>
void tt_kernel(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb;
  const int64_t M = *m, N = *n, K = *k, la = *lda, lb = *ldb, lc = *ldc;
  const float al = *alpha, be = Beta0 ? 0.0f : *beta;
  if (M <= 0 || N <= 0) return;
  for (int64_t j = 0; j < N; j += 8) {
    const int64_t w = N - j < 8 ? N - j : 8;
    int64_t i = 0;
    for (; i + 4 <= M; i += 4) tt_tile<Beta0, 4>(i, j, w, K, a, la, b, lb, c, lc, al, be);
    for (; i < M; ++i) tt_tile<Beta0, 1>(i, j, w, K, a, la, b, lb, c, lc, al, be);
  }
}

// ---- the fixed 6 x 6 shape --------------------------------------------------------------------------
// Six rows in one masked vector; blocks of 4 columns sum p0 + ... + p5 from
// p0, the last N mod 4 columns ((p0 + p2) + p4) + ((p1 + p3) + p5).
template <bool Beta0>
void fixed6_kernel(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)k;
  const int64_t N = *n, la = *lda, lb = *ldb, lc = *ldc;
  const f32x8 va = simd::broadcast<f32x8>(*alpha);
  const f32x8 vb = simd::broadcast<f32x8>(Beta0 ? 0.0f : *beta);
  f32x8 av[6];
  for (int l = 0; l < 6; ++l) av[l] = simd::load_partial<f32x8>(a + l * la, 6);
  for (int64_t j = 0; j < N; ++j) {
    const float* bj = b + j * lb;
    f32x8 p[6];
    for (int l = 0; l < 6; ++l) p[l] = simd::mul(av[l], simd::broadcast<f32x8>(bj[l]));
    f32x8 s;
    if (j < N / 4 * 4) {
      s = p[0];
      for (int l = 1; l < 6; ++l) s = simd::add(s, p[l]);
    } else {
      s = simd::add(simd::add(simd::add(p[0], p[2]), p[4]), simd::add(simd::add(p[1], p[3]), p[5]));
    }
    update<Beta0>(c + j * lc, s, va, vb, 6);
  }
}

}  // namespace
}  // namespace sgemm_small_impl

void sgemm_nopack_nn_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_impl::nn_kernel<false, false>(QVN_GEMM_FWD);
}
void sgemm_nopack_nt_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_impl::nn_kernel<true, false>(QVN_GEMM_FWD);
}
void sgemm_nopack_tn_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_impl::tn_kernel<false>(QVN_GEMM_FWD);
}
void sgemm_nopack_tt_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_impl::tt_kernel<false>(QVN_GEMM_FWD);
}
void sgemm_fixed6_nn_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_impl::fixed6_kernel<false>(QVN_GEMM_FWD);
}
void sgemm_nopack_nn_beta0_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_impl::nn_kernel<false, true>(QVN_GEMM_FWD);
}
void sgemm_nopack_nt_beta0_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_impl::nn_kernel<true, true>(QVN_GEMM_FWD);
}
void sgemm_nopack_tn_beta0_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_impl::tn_kernel<true>(QVN_GEMM_FWD);
}
void sgemm_nopack_tt_beta0_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_impl::tt_kernel<true>(QVN_GEMM_FWD);
}
void sgemm_fixed6_nn_beta0_avx(QVN_GEMM_PARAMS(float)) {
  sgemm_small_impl::fixed6_kernel<true>(QVN_GEMM_FWD);
}

QVN_TARGET_NS_END
