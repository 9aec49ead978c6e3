// Plain-loop DTRMM of the mc3 target: the road when no work buffer can be
// had, and the finisher of the side-L leaf's leftover rows and columns.
// Every update is a rounded product followed by a rounded add; the sums of
// the transposed side-L cases have a fixed bracketing (row_sum below).
#include "blas3/d/mc3/dtrmm_mc3.h"
#include "runtime/core.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

// d + t(1) + ... + t(q) with t(r) = a[r-1] * b[r-1] (both unit stride).
// Up to seven terms one at a time; from eight on, four two-lane partial
// sums over chunks of eight (P0 starting at (d, 0)), folded as
// (P0 + P1) + (P2 + P3), lanes added, then the rest one at a time.
double row_sum(double d, const double* a, const double* b, int64_t q) {
  if (q < 8) {
    double s = d;
    for (int64_t r = 0; r < q; ++r) s = s + a[r] * b[r];
    return s;
  }
  f64x2 p0 = simd::broadcast_pair<f64x2>(d, 0.0), p1 = simd::zero<f64x2>(), p2 = p1, p3 = p1;
  const int64_t q8 = q & ~int64_t{7};
  int64_t r = 0;
  for (; r < q8; r += 8) {
    p0 = simd::add(p0, simd::mul(simd::loadu<f64x2>(a + r), simd::loadu<f64x2>(b + r)));
    p1 = simd::add(p1, simd::mul(simd::loadu<f64x2>(a + r + 2), simd::loadu<f64x2>(b + r + 2)));
    p2 = simd::add(p2, simd::mul(simd::loadu<f64x2>(a + r + 4), simd::loadu<f64x2>(b + r + 4)));
    p3 = simd::add(p3, simd::mul(simd::loadu<f64x2>(a + r + 6), simd::loadu<f64x2>(b + r + 6)));
  }
  double l[2];
  simd::to_lanes(l, simd::add(simd::add(p0, p1), simd::add(p2, p3)));
  double s = l[0] + l[1];
  for (; r < q; ++r) s = s + a[r] * b[r];
  return s;
}

// y := y + c*x and x := t*x on one column of m elements.
void axpy_col(int64_t m, double c, const double* x, double* y) {
  for (int64_t i = 0; i < m; ++i) y[i] = y[i] + c * x[i];
}
void scal_col(int64_t m, double t, double* x) {
  for (int64_t i = 0; i < m; ++i) x[i] = t * x[i];
}

}  // namespace

void dtrmm_unblocked_mc3(QVN_DTRXM11_ARGS) {
  const bool left = LSAME(side, "L") != 0;
  const bool nounit = LSAME(diag, "N") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  if (N == 0) return;
  const double al = *alpha;
  if (al == 0.0) {
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) b[i + j * lb] = 0.0;
    return;
  }
  auto A = [a, la](int64_t i, int64_t k) { return a[i + k * la]; };
  if (left) {
    const bool notrans = LSAME(transa, "N") != 0;
    for (int64_t j = 0; j < N; ++j) {
      double* bj = b + j * lb;
      if (notrans && upper) {
        for (int64_t k = 0; k < M; ++k) {
          if (bj[k] == 0.0) continue;
          double t = al * bj[k];
          axpy_col(k, t, a + k * la, bj);
          if (nounit) t = t * A(k, k);
          bj[k] = t;
        }
      } else if (notrans) {
        for (int64_t k = M - 1; k >= 0; --k) {
          if (bj[k] == 0.0) continue;
          const double t = al * bj[k];
          bj[k] = nounit ? t * A(k, k) : t;
          axpy_col(M - 1 - k, t, a + (k + 1) + k * la, bj + k + 1);
        }
      } else if (upper) {
        for (int64_t i = M - 1; i >= 0; --i) {
          const double d = nounit ? bj[i] * A(i, i) : bj[i];
          bj[i] = row_sum(d, a + i * la, bj, i) * al;
        }
      } else {
        for (int64_t i = 0; i < M; ++i) {
          const double d = nounit ? bj[i] * A(i, i) : bj[i];
          bj[i] = row_sum(d, a + (i + 1) + i * la, bj + i + 1, M - 1 - i) * al;
        }
      }
    }
    return;
  }
  const bool notrans = LSAME(transa, "N") != 0;
  auto col = [b, lb](int64_t j) { return b + j * lb; };
  if (notrans) {
    // Output column j reads old columns on one side of it: sweep away from them.
    for (int64_t s = 0; s < N; ++s) {
      const int64_t j = upper ? N - 1 - s : s;
      const double t = nounit ? A(j, j) * al : al;
      scal_col(M, t, col(j));
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : N;
      for (int64_t k = k0; k < k1; ++k) axpy_col(M, A(k, j) * al, col(k), col(j));
    }
  } else {
    for (int64_t s = 0; s < N; ++s) {
      const int64_t k = upper ? s : N - 1 - s;
      const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : N;
      for (int64_t j = j0; j < j1; ++j) axpy_col(M, A(j, k) * al, col(k), col(j));
      const double t = nounit ? A(k, k) * al : al;
      if (!(t == 1.0)) scal_col(M, t, col(k));
    }
  }
}

QVN_TARGET_NS_END
