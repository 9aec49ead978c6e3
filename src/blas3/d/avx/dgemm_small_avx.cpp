// The avx target's unpacked DGEMM kernels for small and skinny shapes: C
// is walked in column panels and, inside a panel, in row blocks, each block
// finishing its whole k loop in registers before it is stored. The blocks
// differ in how each element's products are summed (one chain, or even and
// odd products apart, or four lanes along k); that choice fixes the rounded
// result and is spelled out per kernel below. No product is fused with an
// add; alpha multiplies the finished sum and beta*C is added last.
#include <immintrin.h>

#include "blas3/d/avx/dgemm_small_avx.h"
#include "blas3/d/avx/dgemm_small_blocks.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace dgemm_small_impl {
namespace {

using namespace small_blk;

// ---- op(A) = A: rows of C in vector lanes, B values broadcast -------------

// One R x C block of the NN (TB false) or NT kernel at a (row i of A), b
// (column j of op(B)), c.
template <form F, int R, int C, bool TB, bool Beta0>
QVN_SIMD_INLINE void nblock(int64_t k, double alpha, double beta, const double* a, int64_t lda,
                            const double* b, int64_t ldb, double* c, int64_t ldc) {
  run<R> s[C];
  block_sums<F, R, C>(
      k, [&](int64_t p) { return rload<R>(a + p * lda); },
      [&](int64_t p, int j) { return TB ? b[j + p * ldb] : b[p + j * ldb]; }, s);
  for (int j = 0; j < C; ++j) rupdate<Beta0>(c + j * ldc, s[j], alpha, beta);
}

// The row blocks 8, 4, 2, 1 of one panel of C columns.
template <form F, form F1, int C, bool TB, bool Beta0>
QVN_SIMD_INLINE void nrows(int64_t m, int64_t k, double alpha, double beta, const double* a,
                           int64_t lda, const double* b, int64_t ldb, double* c, int64_t ldc) {
  int64_t i = 0;
  for (; i + 8 <= m; i += 8) nblock<F, 8, C, TB, Beta0>(k, alpha, beta, a + i, lda, b, ldb, c + i, ldc);
  if (m & 4) nblock<F, 4, C, TB, Beta0>(k, alpha, beta, a + i, lda, b, ldb, c + i, ldc), i += 4;
  if (m & 2) nblock<F, 2, C, TB, Beta0>(k, alpha, beta, a + i, lda, b, ldb, c + i, ldc), i += 2;
  if (m & 1) nblock<F1, 1, C, TB, Beta0>(k, alpha, beta, a + i, lda, b, ldb, c + i, ldc);
}

// NN and NT: panels of 4 columns (one chain), then 2 (pairs, but the single
// row of an odd m keeps one chain), then 1 (pairs).
template <bool TB, bool Beta0>
void nx_kernel(const int64_t* m_, const int64_t* n_, const int64_t* k_, const double* alpha_,
               const double* a, const int64_t* lda_, const double* b, const int64_t* ldb_,
               const double* beta_, double* c, const int64_t* ldc_) {
  const int64_t m = *m_, n = *n_, k = *k_, lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  const double alpha = *alpha_, beta = Beta0 ? 0.0 : *beta_;
  const int64_t bstep = TB ? 1 : ldb;  // from one column of op(B) to the next
  int64_t j = 0;
  for (; j + 4 <= n; j += 4)
    nrows<form::chain, form::chain, 4, TB, Beta0>(m, k, alpha, beta, a, lda, b + j * bstep, ldb,
                                                  c + j * ldc, ldc);
  if (n & 2)
    nrows<form::pairs, form::chain, 2, TB, Beta0>(m, k, alpha, beta, a, lda, b + j * bstep, ldb,
                                                  c + j * ldc, ldc),
        j += 2;
  if (n & 1)
    nrows<form::pairs, form::pairs, 1, TB, Beta0>(m, k, alpha, beta, a, lda, b + j * bstep, ldb,
                                                  c + j * ldc, ldc);
}

// ---- TN: dot products along k, four lanes per element ----------------------

// The four lanes of each accumulator summed as (l0 + l1) + (l2 + l3), four
// accumulators at once into one vector of their sums.
QVN_SIMD_INLINE __m256d lanes4_sum(__m256d v0, __m256d v1, __m256d v2, __m256d v3) {
  const __m256d t0 = _mm256_hadd_pd(v0, v1), t1 = _mm256_hadd_pd(v2, v3);
  return _mm256_add_pd(_mm256_permute2f128_pd(t0, t1, 0x20), _mm256_permute2f128_pd(t0, t1, 0x31));
}

template <int R, int C, bool Beta0>
QVN_SIMD_INLINE void tn_block(int64_t k, double alpha, double beta, const double* a, int64_t lda,
                              const double* b, int64_t ldb, double* c, int64_t ldc) {
  __m256d acc[R][C];
  for (int r = 0; r < R; ++r)
    for (int j = 0; j < C; ++j) acc[r][j] = _mm256_setzero_pd();
  const int64_t k4 = k / 4 * 4;
  auto step = [&](auto ld) {
    __m256d x[R], y[C];
    for (int r = 0; r < R; ++r) x[r] = ld(a + r * lda);
    for (int j = 0; j < C; ++j) y[j] = ld(b + j * ldb);
    for (int r = 0; r < R; ++r)
      for (int j = 0; j < C; ++j) acc[r][j] = _mm256_add_pd(acc[r][j], _mm256_mul_pd(x[r], y[j]));
  };
  int64_t p = 0;
  for (; p < k4; p += 4) step([&](const double* q) { return _mm256_loadu_pd(q + p); });
  if (k > k4) {
    // The lanes past k load as +0 and are never read.
    const __m256i mask = simd::lead_mask64(k - k4);
    step([&](const double* q) { return _mm256_maskload_pd(q + p, mask); });
  }
  for (int j = 0; j < C; ++j) {
    double* cj = c + j * ldc;
    if constexpr (R == 4) {
      const __m256d s = _mm256_mul_pd(_mm256_set1_pd(alpha),
                                      lanes4_sum(acc[0][j], acc[1][j], acc[2][j], acc[3][j]));
      _mm256_storeu_pd(cj, Beta0 ? s : _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(beta),
                                                                   _mm256_loadu_pd(cj)), s));
    } else {
      const __m256d v1 = R == 2 ? acc[1][j] : acc[0][j];
      const __m256d t = _mm256_hadd_pd(acc[0][j], v1);
      const __m128d s = _mm_mul_pd(_mm_set1_pd(alpha), _mm_add_pd(_mm256_castpd256_pd128(t),
                                                                  _mm256_extractf128_pd(t, 1)));
      if constexpr (R == 2) {
        _mm_storeu_pd(cj, Beta0 ? s : _mm_add_pd(_mm_mul_pd(_mm_set1_pd(beta), _mm_loadu_pd(cj)), s));
      } else {
        const double s0 = _mm_cvtsd_f64(s);
        *cj = Beta0 ? s0 : (beta * *cj) + s0;
      }
    }
  }
}

template <int C, bool Beta0>
QVN_SIMD_INLINE void tn_rows(int64_t m, int64_t k, double alpha, double beta, const double* a,
                             int64_t lda, const double* b, int64_t ldb, double* c, int64_t ldc) {
  int64_t i = 0;
  for (; i + 4 <= m; i += 4) tn_block<4, C, Beta0>(k, alpha, beta, a + i * lda, lda, b, ldb, c + i, ldc);
  if (m & 2) tn_block<2, C, Beta0>(k, alpha, beta, a + i * lda, lda, b, ldb, c + i, ldc), i += 2;
  if (m & 1) tn_block<1, C, Beta0>(k, alpha, beta, a + i * lda, lda, b, ldb, c + i, ldc);
}

template <bool Beta0>
void tn_kernel(const int64_t* m_, const int64_t* n_, const int64_t* k_, const double* alpha_,
               const double* a, const int64_t* lda_, const double* b, const int64_t* ldb_,
               const double* beta_, double* c, const int64_t* ldc_) {
  const int64_t m = *m_, n = *n_, k = *k_, lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  const double alpha = *alpha_, beta = Beta0 ? 0.0 : *beta_;
  int64_t j = 0;
  for (; j + 2 <= n; j += 2)
    tn_rows<2, Beta0>(m, k, alpha, beta, a, lda, b + j * ldb, ldb, c + j * ldc, ldc);
  if (n & 1) tn_rows<1, Beta0>(m, k, alpha, beta, a, lda, b + j * ldb, ldb, c + j * ldc, ldc);
}

// ---- TT: the product formed transposed, columns of C in vector lanes -------

// An R x C block: lanes run along the C columns (B(j .. j+C-1, p) is
// contiguous), A(p, i) is broadcast; the sums are then stored across.
template <form F, int R, int C, bool Beta0>
QVN_SIMD_INLINE void tt_block(int64_t k, double alpha, double beta, const double* a, int64_t lda,
                              const double* b, int64_t ldb, double* c, int64_t ldc) {
  run<C> s[R];
  // block_sums forms x(p) * y(p, r): x the run of B along the columns, y the
  // broadcast A value of row r.
  block_sums<F, C, R>(
      k, [&](int64_t p) { return rload<C>(b + p * ldb); },
      [&](int64_t p, int r) { return a[p + r * lda]; }, s);
  if constexpr (R == 4 && C % 4 == 0) {
    const __m256d va = _mm256_set1_pd(alpha), vb = _mm256_set1_pd(beta);
    for (int q = 0; q < C / 4; ++q) {
      __m256d r4[4];
      for (int r = 0; r < 4; ++r) {
        if constexpr (C == 8) r4[r] = q == 0 ? s[r].h.v : s[r].t.h.v;
        else r4[r] = s[r].h.v;
      }
      transpose4(r4[0], r4[1], r4[2], r4[3]);
      const __m256d* col = r4;
      for (int j = 0; j < 4; ++j) {
        double* cj = c + (4 * q + j) * ldc;
        const __m256d x = _mm256_mul_pd(va, col[j]);
        _mm256_storeu_pd(cj, Beta0 ? x : _mm256_add_pd(_mm256_mul_pd(vb, _mm256_loadu_pd(cj)), x));
      }
    }
  } else {
    double t[R][C];
    for (int r = 0; r < R; ++r) rto(t[r], s[r]);
    for (int j = 0; j < C; ++j)
      for (int r = 0; r < R; ++r) {
        double* cij = c + r + j * ldc;
        const double x = alpha * t[r][j];
        *cij = Beta0 ? x : (beta * *cij) + x;
      }
  }
}

template <form F, int C, bool Beta0>
QVN_SIMD_INLINE void tt_rows(int64_t m, int64_t k, double alpha, double beta, const double* a,
                             int64_t lda, const double* b, int64_t ldb, double* c, int64_t ldc) {
  int64_t i = 0;
  for (; i + 4 <= m; i += 4) tt_block<F, 4, C, Beta0>(k, alpha, beta, a + i * lda, lda, b, ldb, c + i, ldc);
  if (m & 2) tt_block<F, 2, C, Beta0>(k, alpha, beta, a + i * lda, lda, b, ldb, c + i, ldc), i += 2;
  if (m & 1) tt_block<F, 1, C, Beta0>(k, alpha, beta, a + i * lda, lda, b, ldb, c + i, ldc);
}

// TT: panels of 8 columns (one chain), then 4, 2, 1 (pairs).
template <bool Beta0>
void tt_kernel(const int64_t* m_, const int64_t* n_, const int64_t* k_, const double* alpha_,
               const double* a, const int64_t* lda_, const double* b, const int64_t* ldb_,
               const double* beta_, double* c, const int64_t* ldc_) {
  const int64_t m = *m_, n = *n_, k = *k_, lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  const double alpha = *alpha_, beta = Beta0 ? 0.0 : *beta_;
  int64_t j = 0;
  for (; j + 8 <= n; j += 8)
    tt_rows<form::chain, 8, Beta0>(m, k, alpha, beta, a, lda, b + j, ldb, c + j * ldc, ldc);
  if (n & 4)
    tt_rows<form::pairs, 4, Beta0>(m, k, alpha, beta, a, lda, b + j, ldb, c + j * ldc, ldc), j += 4;
  if (n & 2)
    tt_rows<form::pairs, 2, Beta0>(m, k, alpha, beta, a, lda, b + j, ldb, c + j * ldc, ldc), j += 2;
  if (n & 1) tt_rows<form::pairs, 1, Beta0>(m, k, alpha, beta, a, lda, b + j, ldb, c + j * ldc, ldc);
}

// ---- NN of fixed order m = k -----------------------------------------------

// Sum forms of one fixed-order kernel: for the top row block (8 rows, or
// all 6) and the bottom one (the rest), in the 4-, 2- and 1-column panels.
struct fixed6 {
  static constexpr int top = 6, bottom = 0;
  static constexpr form t4 = form::chain_first, t2 = form::pairs_first, t1 = form::pairs_first;
  static constexpr form b4 = form::chain, b2 = form::chain, b1 = form::chain;
};
struct fixed9 {
  static constexpr int top = 8, bottom = 1;
  static constexpr form t4 = form::chain, t2 = form::pairs, t1 = form::pairs_first;
  static constexpr form b4 = form::chain, b2 = form::chain, b1 = form::pairs;
};
struct fixed12 {
  static constexpr int top = 8, bottom = 4;
  static constexpr form t4 = form::chain, t2 = form::pairs, t1 = form::pairs;
  static constexpr form b4 = form::chain, b2 = form::pairs, b1 = form::pairs_first;
};

template <class O, int C, form FT, form FB, bool Beta0, class XT>
QVN_SIMD_INLINE void fixed_panel(double alpha, double beta, XT xtop, const double* a, int64_t lda,
                                 const double* b, int64_t ldb, double* c, int64_t ldc) {
  constexpr int64_t K = O::top + O::bottom;
  auto y = [&](int64_t p, int j) { return b[p + j * ldb]; };
  {
    run<O::top> s[C];
    block_sums<FT, O::top, C>(K, xtop, y, s);
    for (int j = 0; j < C; ++j) rupdate<Beta0>(c + j * ldc, s[j], alpha, beta);
  }
  if constexpr (O::bottom > 0) {
    run<O::bottom> s[C];
    block_sums<FB, O::bottom, C>(
        K, [&](int64_t p) { return rload<O::bottom>(a + O::top + p * lda); }, y, s);
    for (int j = 0; j < C; ++j) rupdate<Beta0>(c + O::top + j * ldc, s[j], alpha, beta);
  }
}

template <class O, bool Beta0>
void fixed_kernel(const int64_t* n_, const double* alpha_, const double* a, const int64_t* lda_,
                  const double* b, const int64_t* ldb_, const double* beta_, double* c,
                  const int64_t* ldc_) {
  constexpr int64_t K = O::top + O::bottom;
  const int64_t n = *n_, lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  const double alpha = *alpha_, beta = Beta0 ? 0.0 : *beta_;
  auto xload = [&](int64_t p) { return rload<O::top>(a + p * lda); };
  int64_t j = 0;
  if constexpr (O::bottom == 0) {
    // Order 6: the whole of A loaded once for every 4-column panel.
    run<O::top> ares[K];
    for (int64_t p = 0; p < K; ++p) ares[p] = xload(p);
    auto xres = [&](int64_t p) { return ares[p]; };
    for (; j + 4 <= n; j += 4)
      fixed_panel<O, 4, O::t4, O::b4, Beta0>(alpha, beta, xres, a, lda, b + j * ldb, ldb,
                                             c + j * ldc, ldc);
  } else {
    for (; j + 4 <= n; j += 4)
      fixed_panel<O, 4, O::t4, O::b4, Beta0>(alpha, beta, xload, a, lda, b + j * ldb, ldb,
                                             c + j * ldc, ldc);
  }
  if (n & 2)
    fixed_panel<O, 2, O::t2, O::b2, Beta0>(alpha, beta, xload, a, lda, b + j * ldb, ldb,
                                           c + j * ldc, ldc),
        j += 2;
  if (n & 1)
    fixed_panel<O, 1, O::t1, O::b1, Beta0>(alpha, beta, xload, a, lda, b + j * ldb, ldb,
                                           c + j * ldc, ldc);
}

}  // namespace
}  // namespace dgemm_small_impl

#define QVN_NOPACK_ARGS                                                                      \
  const char *, const char *, const int64_t *m, const int64_t *n, const int64_t *k,           \
      const double *alpha, const double *a, const int64_t *lda, const double *b,              \
      const int64_t *ldb, const double *beta, double *c, const int64_t *ldc
#define QVN_NOPACK_FWD m, n, k, alpha, a, lda, b, ldb, beta, c, ldc
#define QVN_FIXED_ARGS                                                                        \
  const char *, const char *, const int64_t *, const int64_t *n, const int64_t *,             \
      const double *alpha, const double *a, const int64_t *lda, const double *b,              \
      const int64_t *ldb, const double *beta, double *c, const int64_t *ldc
#define QVN_FIXED_FWD n, alpha, a, lda, b, ldb, beta, c, ldc

void dgemm_nopack_nn_avx(QVN_NOPACK_ARGS) {
  dgemm_small_impl::nx_kernel<false, false>(QVN_NOPACK_FWD);
}
void dgemm_nopack_nn_beta0_avx(QVN_NOPACK_ARGS) {
  dgemm_small_impl::nx_kernel<false, true>(QVN_NOPACK_FWD);
}
void dgemm_nopack_nt_avx(QVN_NOPACK_ARGS) {
  dgemm_small_impl::nx_kernel<true, false>(QVN_NOPACK_FWD);
}
void dgemm_nopack_nt_beta0_avx(QVN_NOPACK_ARGS) {
  dgemm_small_impl::nx_kernel<true, true>(QVN_NOPACK_FWD);
}
void dgemm_nopack_tn_avx(QVN_NOPACK_ARGS) { dgemm_small_impl::tn_kernel<false>(QVN_NOPACK_FWD); }
void dgemm_nopack_tn_beta0_avx(QVN_NOPACK_ARGS) {
  dgemm_small_impl::tn_kernel<true>(QVN_NOPACK_FWD);
}
void dgemm_nopack_tt_avx(QVN_NOPACK_ARGS) { dgemm_small_impl::tt_kernel<false>(QVN_NOPACK_FWD); }
void dgemm_nopack_tt_beta0_avx(QVN_NOPACK_ARGS) {
  dgemm_small_impl::tt_kernel<true>(QVN_NOPACK_FWD);
}
void dgemm_nopack_nn_m6k6_avx(QVN_FIXED_ARGS) {
  dgemm_small_impl::fixed_kernel<dgemm_small_impl::fixed6, false>(QVN_FIXED_FWD);
}
void dgemm_nopack_nn_m6k6_beta0_avx(QVN_FIXED_ARGS) {
  dgemm_small_impl::fixed_kernel<dgemm_small_impl::fixed6, true>(QVN_FIXED_FWD);
}
void dgemm_nopack_nn_m9k9_beta0_avx(QVN_FIXED_ARGS) {
  dgemm_small_impl::fixed_kernel<dgemm_small_impl::fixed9, true>(QVN_FIXED_FWD);
}
void dgemm_nopack_nn_m12k12_beta0_avx(QVN_FIXED_ARGS) {
  using namespace dgemm_small_impl;
  fixed_kernel<fixed12, true>(QVN_FIXED_FWD);
}

#undef QVN_NOPACK_ARGS
#undef QVN_NOPACK_FWD
#undef QVN_FIXED_ARGS
#undef QVN_FIXED_FWD

QVN_TARGET_NS_END
