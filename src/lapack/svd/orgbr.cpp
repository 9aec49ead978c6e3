// DORGBR, SORGBR: form explicitly one orthogonal factor of the bidiagonal
// reduction, Q (VECT "Q") or P^T (VECT "P"), from the reflectors the
// reduction stored in A.
//
// Arguments (by address): VECT, M, N (the order of the result), K (columns
// of the reduced matrix for "Q", its rows for "P"), A (column-major, LDA;
// in: the reflectors; out: the M by N factor), LDA, TAU (TAUQ or TAUP of the
// reduction), WORK (LWORK elements; out: WORK(1) the optimal LWORK), LWORK
// (-1: query), INFO, then the length of VECT (not read).
// INFO: 0; -1 VECT, -2 M, -3 N (also when the shape does not fit the
// factor), -4 K, -6 LDA, -9 LWORK, checked in that order and reported once
// through XERBLA, before anything is touched.
//
// When the reduced matrix was wider than tall (for Q) or taller than wide
// (for P), the reflectors sit one row or column off the diagonal: they are
// shifted onto it and the factor's first row and column become those of
// the identity, so the QR or LQ routine can form the rest.
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/qr_real.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"

namespace qvn {
namespace {

template <class T>
struct orgbr_prec;
template <>
struct orgbr_prec<double> {
  static constexpr const char* name = "DORGBR";
  static constexpr auto orgqr = dorgqr_entry;
  static constexpr auto orglq = dorglq_entry;
};
template <>
struct orgbr_prec<float> {
  static constexpr const char* name = "SORGBR";
  static constexpr auto orgqr = sorgqr_entry;
  static constexpr auto orglq = sorglq_entry;
};

template <class T>
void orgbr(const char* vect, const int64_t* m_, const int64_t* n_, const int64_t* k_, T* a,
           const int64_t* lda, const T* tau, T* work, const int64_t* lwork, int64_t* info) {
  using P = qr::real_prec<T>;
  using G = orgbr_prec<T>;
  const int64_t m = *m_, n = *n_, k = *k_, la = *lda, lw = *lwork;
  const bool wantq = LSAME(vect, "Q") != 0;
  const int64_t mn = m < n ? m : n;
  auto mx = [](int64_t p, int64_t q) { return p > q ? p : q; };
  auto mi = [](int64_t p, int64_t q) { return p < q ? p : q; };
  int64_t bad = 0;
  if (!wantq && !LSAME(vect, "P"))
    bad = 1;
  else if (m < 0)
    bad = 2;
  else if (n < 0 || (wantq && (n > m || n < mi(m, k))) || (!wantq && (m > n || m < mi(n, k))))
    bad = 3;
  else if (k < 0)
    bad = 4;
  else if (la < mx(1, m))
    bad = 6;
  else if (lw < mx(1, mn) && lw != -1)
    bad = 9;
  *info = -bad;
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * la; };
  int64_t iinfo = 0;
  const int64_t query = -1;
  int64_t lwkopt = 0;
  if (bad == 0) {
    work[0] = 1;
    if (wantq) {
      if (m >= k) {
        G::orgqr(m_, n_, k_, a, lda, tau, work, &query, &iinfo);
      } else if (m > 1) {
        const int64_t r = m - 1;
        G::orgqr(&r, &r, &r, A(2, 2), lda, tau, work, &query, &iinfo);
      }
    } else {
      if (k < n) {
        G::orglq(m_, n_, k_, a, lda, tau, work, &query, &iinfo);
      } else if (n > 1) {
        const int64_t r = n - 1;
        G::orglq(&r, &r, &r, A(2, 2), lda, tau, work, &query, &iinfo);
      }
    }
    lwkopt = mx(mn, static_cast<int64_t>(work[0]));
  }
  if (bad != 0) {
    XERBLA(G::name, &bad, 6);
    return;
  }
  if (lw == -1) {
    work[0] = P::lwork(&lwkopt);
    return;
  }
  if (m == 0 || n == 0) {
    work[0] = 1;
    return;
  }
  if (wantq) {
    if (m >= k) {
      G::orgqr(m_, n_, k_, a, lda, tau, work, lwork, &iinfo);
    } else {
      // Q of a wide reduction: move each reflector one column right, onto
      // the diagonal of the trailing (M-1) by (M-1) block.
      for (int64_t j = m; j >= 2; --j) {
        *A(1, j) = 0;
        for (int64_t i = j + 1; i <= m; ++i) *A(i, j) = *A(i, j - 1);
      }
      *A(1, 1) = 1;
      for (int64_t i = 2; i <= m; ++i) *A(i, 1) = 0;
      if (m > 1) {
        const int64_t r = m - 1;
        G::orgqr(&r, &r, &r, A(2, 2), lda, tau, work, lwork, &iinfo);
      }
    }
  } else {
    if (k < n) {
      G::orglq(m_, n_, k_, a, lda, tau, work, lwork, &iinfo);
    } else {
      // P^T of a tall reduction: move each reflector one row down.
      *A(1, 1) = 1;
      for (int64_t i = 2; i <= n; ++i) *A(i, 1) = 0;
      for (int64_t j = 2; j <= n; ++j) {
        for (int64_t i = j - 1; i >= 2; --i) *A(i, j) = *A(i - 1, j);
        *A(1, j) = 0;
      }
      if (n > 1) {
        const int64_t r = n - 1;
        G::orglq(&r, &r, &r, A(2, 2), lda, tau, work, lwork, &iinfo);
      }
    }
  }
  work[0] = P::lwork(&lwkopt);
}

}  // namespace

void DORGBR(const char* vect, const int64_t* m, const int64_t* n, const int64_t* k, double* a,
            const int64_t* lda, const double* tau, double* work, const int64_t* lwork,
            int64_t* info, int64_t) {
  orgbr(vect, m, n, k, a, lda, tau, work, lwork, info);
}
void SORGBR(const char* vect, const int64_t* m, const int64_t* n, const int64_t* k, float* a,
            const int64_t* lda, const float* tau, float* work, const int64_t* lwork,
            int64_t* info, int64_t) {
  orgbr(vect, m, n, k, a, lda, tau, work, lwork, info);
}

}  // namespace qvn
