// The avx target's small-K DGEMM kernels, K = 1 .. 10, each with its sum
// over K written out: C := alpha*op(A)*op(B) + beta*C straight on the
// caller's arrays, for the small shapes the avx DGEMM sends here (m, n <= 10,
// beta 1; the unpacked road before it takes every alpha but zero, so in the
// library these kernels only see alpha = 0 and return).
//
// Per element, with the K products p_k rounded on their own:
//   alpha = 1:     c := ((c + p_0) + p_1) + ... + p_(K-1)
//   other alpha:   c := c + alpha*(((p_0 + p_1) + p_2) + ... + p_(K-1))
// Columns go in pairs, rows in blocks of four in vector lanes, the rows
// left over one at a time with the same order of operations.
//
// A beta other than 1 is applied to C first (a zero beta stores +0 without
// reading C), so a direct call with any beta still gets beta*C + the
// product rather than an untouched C.
#include <immintrin.h>

#include "blas3/d/avx/dgemm_small_avx.h"
#include "runtime/core.h"
#include "simd/ops_wide.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

// Each member's constants: 1.0 (what beta is compared with) and the four
// letters it decodes the options against, in call order.
struct small_k_consts {
  double one;
  char letter[4][4];
};
template <int K>
struct small_k_group {
  static constexpr small_k_consts c = {1.0, {"N", "N", "C", "C"}};
};

// C := beta*C column by column, rows ascending; a zero beta stores +0.
QVN_SIMD_INLINE void scale_c(int64_t m, int64_t n, double beta, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) c[i + j * ldc] = beta == 0.0 ? 0.0 : beta * c[i + j * ldc];
}

// One 4 x C block: the 4 x K slice of op(A) loaded once, the K values of
// each column broadcast (y[p][j]).
template <int K, int C, bool TA, bool One>
QVN_SIMD_INLINE void block4(const double* a, int64_t lda, const __m256d (&y)[K][C], double alpha,
                            double* c, int64_t ldc) {
  __m256d x[K];
  for (int p = 0; p < K; ++p)
    x[p] = TA ? _mm256_setr_pd(a[p], a[p + lda], a[p + 2 * lda], a[p + 3 * lda])
              : _mm256_loadu_pd(a + p * lda);
  for (int j = 0; j < C; ++j) {
    double* cj = c + j * ldc;
    __m256d acc = _mm256_loadu_pd(cj);
    if constexpr (One) {
      for (int p = 0; p < K; ++p) acc = _mm256_add_pd(acc, _mm256_mul_pd(x[p], y[p][j]));
    } else {
      __m256d s = _mm256_mul_pd(x[0], y[0][j]);
      for (int p = 1; p < K; ++p) s = _mm256_add_pd(s, _mm256_mul_pd(x[p], y[p][j]));
      acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_set1_pd(alpha), s));
    }
    _mm256_storeu_pd(cj, acc);
  }
}

template <int K, int C, bool TA, bool One>
QVN_SIMD_INLINE void row1(const double* a, int64_t lda, const double (&y)[K][C], double alpha,
                          double* c, int64_t ldc) {
  double x[K];
  for (int p = 0; p < K; ++p) x[p] = TA ? a[p] : a[p * lda];
  for (int j = 0; j < C; ++j) {
    double* cj = c + j * ldc;
    double acc = *cj;
    if constexpr (One) {
      for (int p = 0; p < K; ++p) acc = acc + x[p] * y[p][j];
    } else {
      double s = x[0] * y[0][j];
      for (int p = 1; p < K; ++p) s = s + x[p] * y[p][j];
      acc = acc + alpha * s;
    }
    *cj = acc;
  }
}

// C columns from column j; op(B)(p, j) is b[p * step_p + j * step_j] (the
// letter of B only places these reads, once per column, so it is a
// run-time value).
template <int K, int C, bool TA, bool One>
QVN_SIMD_INLINE void columns(int64_t m, const double* a, int64_t lda, const double* b,
                             int64_t step_p, int64_t step_j, int64_t j, double alpha, double* c,
                             int64_t ldc) {
  // Opaque: the compiler would otherwise carry each of the K*C addresses
  // across the column loop as its own variable and spill them.
  const double* bj = b + j * step_j;
  simd::opaque(bj, step_p);
  double ys[K][C];
  __m256d yv[K][C];
  for (int p = 0; p < K; ++p)
    for (int q = 0; q < C; ++q) {
      ys[p][q] = bj[p * step_p + q * step_j];
      yv[p][q] = _mm256_set1_pd(ys[p][q]);
    }
  double* cj = c + j * ldc;
  int64_t i = 0;
  for (; i + 3 < m; i += 4)
    block4<K, C, TA, One>(TA ? a + i * lda : a + i, lda, yv, alpha, cj + i, ldc);
  for (; i < m; ++i) row1<K, C, TA, One>(TA ? a + i * lda : a + i, lda, ys, alpha, cj + i, ldc);
}

template <int K, bool TA, bool One>
QVN_OUT_OF_LINE void compute(int64_t m, int64_t n, const double* a, int64_t lda, const double* b,
                             int64_t ldb, bool tb, double alpha, double* c, int64_t ldc) {
  const int64_t step_p = tb ? ldb : 1, step_j = tb ? 1 : ldb;
  int64_t j = 0;
  for (; j + 1 < n; j += 2)
    columns<K, 2, TA, One>(m, a, lda, b, step_p, step_j, j, alpha, c, ldc);
  if (j < n) columns<K, 1, TA, One>(m, a, lda, b, step_p, step_j, j, alpha, c, ldc);
}

template <int K>
void small_k(const char* transa, const char* transb, const int64_t* m_, const int64_t* n_,
             const int64_t* k_, const double* alpha_, const double* a, const int64_t* lda_,
             const double* b, const int64_t* ldb_, const double* beta_, double* c,
             const int64_t* ldc_) {
  const small_k_consts& kc = small_k_group<K>::c;
  const int64_t lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  const bool na = LSAME(transa, kc.letter[0], 1, 1) != 0;
  const bool nb = LSAME(transb, kc.letter[1], 1, 1) != 0;
  (void)LSAME(transa, kc.letter[2], 1, 1);
  (void)LSAME(transb, kc.letter[3], 1, 1);
  const int64_t m = *m_, n = *n_;
  if (m == 0 || n == 0) return;
  const double alpha = *alpha_, beta = *beta_;
  if (alpha == 0.0 || *k_ == 0) {
    if (beta == kc.one) return;
    scale_c(m, n, beta, c, ldc);
    return;
  }
  if (!(beta == kc.one)) scale_c(m, n, beta, c, ldc);
  const bool one = alpha == 1.0;
  if (na) {
    one ? compute<K, false, true>(m, n, a, lda, b, ldb, !nb, alpha, c, ldc)
        : compute<K, false, false>(m, n, a, lda, b, ldb, !nb, alpha, c, ldc);
  } else {
    one ? compute<K, true, true>(m, n, a, lda, b, ldb, !nb, alpha, c, ldc)
        : compute<K, true, false>(m, n, a, lda, b, ldb, !nb, alpha, c, ldc);
  }
}

}  // namespace

#define QVN_SMALL_K(K)                                                                         \
  void dgemm_small_k##K##_avx(const char* transa, const char* transb, const int64_t* m,        \
                              const int64_t* n, const int64_t* k, const double* alpha,         \
                              const double* a, const int64_t* lda, const double* b,            \
                              const int64_t* ldb, const double* beta, double* c,               \
                              const int64_t* ldc, int64_t, int64_t) {                          \
    small_k<K>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);                  \
  }
QVN_SMALL_K(1)
QVN_SMALL_K(2)
QVN_SMALL_K(3)
QVN_SMALL_K(4)
QVN_SMALL_K(5)
QVN_SMALL_K(6)
QVN_SMALL_K(7)
QVN_SMALL_K(8)
QVN_SMALL_K(9)
QVN_SMALL_K(10)
#undef QVN_SMALL_K

QVN_TARGET_NS_END
