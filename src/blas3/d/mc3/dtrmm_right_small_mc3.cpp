// Right-side small-order DTRMM kernels of the mc3 target: B := alpha*B*op(A)
// for a triangle of order N, op(A) = A (_n) or its transpose (_t), A upper
// or lower.
//
// Orders 2 to 8: the coefficients are read and scaled once (alpha == 1
// takes them as stored), then every row pair of B loads all N of its
// columns before any output is stored, so the update is in place. Output
// column j sums its terms in ascending k; the diagonal term is d(j)*B(i,j),
// or B(i,j) itself under a unit diagonal with alpha 1, where the column
// whose only term is the diagonal is not written at all.
// Order 1 scales through DSCAL; order 2 with a unit diagonal and alpha 1 is
// one AXPY. Orders above 8 sweep column by column: with op(A) = A each
// output column is scaled by its diagonal factor and then takes its source
// columns two at a time; with the transpose each source column is added
// into its targets before it is scaled itself (a factor of 1 skips that).
#include "blas1/level1_entry.h"
#include "blas3/d/mc3/dtrmm_mc3.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

const int64_t k_one = 1;

// Output column j takes the terms k = lo(j) .. hi(j): from 0 up to the
// diagonal when the coefficient column of j is the upper part, from the
// diagonal up otherwise.
template <bool Upper, bool Trans>
constexpr bool from_zero() { return Upper != Trans; }

template <int N, bool Upper, bool Trans>
void small_order(bool nonunit, int64_t M, double al, const double* a, int64_t lda, double* b,
                 int64_t ldb) {
  const bool a1 = al == 1.0;
  const bool has_d = nonunit || !a1;
  // cf[j][k]: the coefficient of term k of column j, scaled once.
  double cf[N][N];
  for (int j = 0; j < N; ++j) {
    const int lo = from_zero<Upper, Trans>() ? 0 : j, hi = from_zero<Upper, Trans>() ? j : N - 1;
    for (int k = lo; k <= hi; ++k) {
      if (k == j) {
        cf[j][j] = nonunit ? (a1 ? a[j + j * lda] : al * a[j + j * lda]) : al;
      } else {
        const double v = Trans ? a[j + k * lda] : a[k + j * lda];
        cf[j][k] = a1 ? v : al * v;
      }
    }
  }
  f64x2 vc[N][N];
  for (int j = 0; j < N; ++j)
    for (int k = 0; k < N; ++k) {
      const int lo = from_zero<Upper, Trans>() ? 0 : j, hi = from_zero<Upper, Trans>() ? j : N - 1;
      if (k >= lo && k <= hi && (k != j || has_d)) vc[j][k] = simd::broadcast<f64x2>(cf[j][k]);
    }
  int64_t i = 0;
  for (; i + 2 <= M; i += 2) {
    f64x2 x[N];
    for (int k = 0; k < N; ++k) x[k] = simd::loadu<f64x2>(b + i + k * ldb);
    for (int j = 0; j < N; ++j) {
      const int lo = from_zero<Upper, Trans>() ? 0 : j, hi = from_zero<Upper, Trans>() ? j : N - 1;
      if (!has_d && lo == hi) continue;
      f64x2 s{};
      for (int k = lo; k <= hi; ++k) {
        const f64x2 t = (k == j && !has_d) ? x[j] : simd::mul(vc[j][k], x[k]);
        s = k == lo ? t : simd::add(s, t);
      }
      simd::storeu(b + i + j * ldb, s);
    }
  }
  if (i < M) {
    double x[N];
    for (int k = 0; k < N; ++k) x[k] = b[i + k * ldb];
    for (int j = 0; j < N; ++j) {
      const int lo = from_zero<Upper, Trans>() ? 0 : j, hi = from_zero<Upper, Trans>() ? j : N - 1;
      if (!has_d && lo == hi) continue;
      double s = 0.0;
      for (int k = lo; k <= hi; ++k) {
        const double t = (k == j && !has_d) ? x[j] : cf[j][k] * x[k];
        s = k == lo ? t : s + t;
      }
      b[i + j * ldb] = s;
    }
  }
}

void scale_col(int64_t M, double f, double* x) {
  for (int64_t i = 0; i < M; ++i) x[i] = f * x[i];
}

template <bool Upper, bool Trans>
void general(bool nonunit, int64_t M, int64_t N, double al, const double* a, int64_t lda,
             double* b, int64_t ldb) {
  auto A = [a, lda](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto col = [b, ldb](int64_t j) { return b + j * ldb; };
  if (!Trans) {
    for (int64_t s = 0; s < N; ++s) {
      const int64_t j = Upper ? N - 1 - s : s;
      if (nonunit) scale_col(M, A(j, j) * al, col(j));
      else if (!(al == 1.0)) scale_col(M, al, col(j));
      const int64_t k0 = Upper ? 0 : j + 1, k1 = Upper ? j : N;
      double* y = col(j);
      int64_t k = k0;
      for (; k + 2 <= k1; k += 2) {
        const double c0 = A(k, j) * al, c1 = A(k + 1, j) * al;
        const double *x0 = col(k), *x1 = col(k + 1);
        for (int64_t i = 0; i < M; ++i) y[i] = (y[i] + c0 * x0[i]) + c1 * x1[i];
      }
      if (k < k1) {
        const double c = A(k, j) * al;
        const double* x0 = col(k);
        for (int64_t i = 0; i < M; ++i) y[i] = y[i] + c * x0[i];
      }
    }
  } else {
    for (int64_t s = 0; s < N; ++s) {
      const int64_t K = Upper ? s : N - 1 - s;
      const int64_t j0 = Upper ? 0 : K + 1, j1 = Upper ? K : N;
      const double* x = col(K);
      int64_t J = j0;
      for (; J + 2 <= j1; J += 2) {
        const double c0 = A(J, K) * al, c1 = A(J + 1, K) * al;
        double *y0 = col(J), *y1 = col(J + 1);
        for (int64_t i = 0; i < M; ++i) {
          y0[i] = y0[i] + c0 * x[i];
          y1[i] = y1[i] + c1 * x[i];
        }
      }
      if (J < j1) {
        const double c = A(J, K) * al;
        double* y = col(J);
        for (int64_t i = 0; i < M; ++i) y[i] = y[i] + c * x[i];
      }
      const double f = nonunit ? A(K, K) * al : al;
      if (!(f == 1.0)) scale_col(M, f, col(K));
    }
  }
}

template <bool Upper, bool Trans>
void right_small(const char* diag, const int64_t* m, const int64_t* n, const double* alpha,
                 const double* a, const int64_t* lda, double* b, const int64_t* ldb) {
  const bool nonunit = *diag == 'N' || *diag == 'n';
  const int64_t N = *n;
  if (N <= 0) return;
  const double al = *alpha;
  const bool a1 = al == 1.0;
  const int64_t M = *m, la = *lda, lb = *ldb;
  if (N == 1) {
    if (nonunit) {
      const double c = a1 ? a[0] : al * a[0];
      dscal_mc3(m, &c, b, &k_one);
    } else if (!a1) {
      const double c = al;
      dscal_mc3(m, &c, b, &k_one);
    }
    return;
  }
  if (N == 2 && !nonunit && a1) {
    // The one off-diagonal entry moves one column into the other.
    const double c = Upper ? a[la] : a[1];
    const bool into_second = Upper != Trans;
    double* src = into_second ? b : b + lb;
    double* dst = into_second ? b + lb : b;
    daxpy_front(m, &c, src, &k_one, dst, &k_one);
    return;
  }
  switch (N) {
    case 2: return small_order<2, Upper, Trans>(nonunit, M, al, a, la, b, lb);
    case 3: return small_order<3, Upper, Trans>(nonunit, M, al, a, la, b, lb);
    case 4: return small_order<4, Upper, Trans>(nonunit, M, al, a, la, b, lb);
    case 5: return small_order<5, Upper, Trans>(nonunit, M, al, a, la, b, lb);
    case 6: return small_order<6, Upper, Trans>(nonunit, M, al, a, la, b, lb);
    case 7: return small_order<7, Upper, Trans>(nonunit, M, al, a, la, b, lb);
    case 8: return small_order<8, Upper, Trans>(nonunit, M, al, a, la, b, lb);
    default: return general<Upper, Trans>(nonunit, M, N, al, a, la, b, lb);
  }
}

}  // namespace

void dtrmm_right_small_upper_n_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                   const double* alpha, const double* a, const int64_t* lda,
                                   double* b, const int64_t* ldb) {
  right_small<true, false>(diag, m, n, alpha, a, lda, b, ldb);
}
void dtrmm_right_small_lower_n_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                   const double* alpha, const double* a, const int64_t* lda,
                                   double* b, const int64_t* ldb) {
  right_small<false, false>(diag, m, n, alpha, a, lda, b, ldb);
}
void dtrmm_right_small_upper_t_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                   const double* alpha, const double* a, const int64_t* lda,
                                   double* b, const int64_t* ldb) {
  right_small<true, true>(diag, m, n, alpha, a, lda, b, ldb);
}
void dtrmm_right_small_lower_t_mc3(const char* diag, const int64_t* m, const int64_t* n,
                                   const double* alpha, const double* a, const int64_t* lda,
                                   double* b, const int64_t* ldb) {
  right_small<false, true>(diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
