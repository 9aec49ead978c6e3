// DORGQR, SORGQR: the M by N matrix Q with orthonormal columns left by a QR
// factorisation as K reflectors, Q = H(1)*...*H(K) (its first N columns).
// DORG2R, SORG2R: the same one reflector at a time.
//
// Arguments (by address): M, N, K (0 <= K <= N <= M), A (column-major,
// leading dimension LDA; in: reflector i in A(i+1:M, i); out: Q), LDA, TAU
// (K scalars), WORK, LWORK (blocked only; -1: workspace query), INFO.
// The blocked routines check nothing (their callers are the library's own);
// INFO := 0. The unblocked ones check M (-1), N (-2), K (-3), LDA (-5) in
// that order and report the first failure through XERBLA under their name.
//
// Blocked road: the trailing columns past the last full block are formed
// unblocked, then each block of NB reflectors, last block first, is applied
// to the columns right of it as one block reflector and its own columns
// formed unblocked. A short LWORK is completed by a work buffer so that the
// tuned block size stays; only when none can be had does the block size
// shrink to what WORK holds. WORK(1) receives the optimal size on return.
#include "entry/diag.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/org_orm_common.h"
#include "lapack/qr/qr_real.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

template <class T>
struct orgqr_names;
template <>
struct orgqr_names<double> {
  static constexpr const char* blocked = "DORGQR";
  static constexpr const char* unblocked = "DORG2R";
};
template <>
struct orgqr_names<float> {
  static constexpr const char* blocked = "SORGQR";
  static constexpr const char* unblocked = "SORG2R";
};

template <class T>
void org2r(const int64_t* m_, const int64_t* n_, const int64_t* k_, T* a, const int64_t* lda,
           const T* tau, T* work, int64_t* info) {
  using P = qr::real_prec<T>;
  const int64_t m = *m_, n = *n_, k = *k_, ld = *lda;
  int64_t bad = 0;
  if (m < 0)
    bad = 1;
  else if (n < 0 || n > m)
    bad = 2;
  else if (k < 0 || k > n)
    bad = 3;
  else if (ld < (m > 1 ? m : 1))
    bad = 5;
  if (bad != 0) {
    *info = -bad;
    XERBLA(orgqr_names<T>::unblocked, &bad, 6);
    return;
  }
  *info = 0;
  if (n <= 0) return;
  // Columns past the reflectors start as unit vectors.
  for (int64_t j = k; j < n; ++j) {
    for (int64_t l = 0; l < m; ++l) *qr::at(a, ld, l, j) = T(0);
    *qr::at(a, ld, j, j) = T(1);
  }
  const int64_t unit = 1;
  for (int64_t i = k - 1; i >= 0; --i) {
    T* d = qr::at(a, ld, i, i);
    if (i + 1 < n) {
      *d = T(1);
      const int64_t rows = m - i, cols = n - i - 1;
      P::larf("Left", &rows, &cols, d, &unit, &tau[i], qr::at(a, ld, i, i + 1), lda, work);
    }
    if (i + 1 < m) {
      const int64_t len = m - i - 1;
      const T s = -tau[i];
      P::scal(&len, &s, d + 1, &unit);
    }
    *d = T(1) - tau[i];
    for (int64_t l = 0; l < i; ++l) *qr::at(a, ld, l, i) = T(0);
  }
}

template <class T>
void orgqr(const int64_t* m_, const int64_t* n_, const int64_t* k_, T* a, const int64_t* lda,
           const T* tau, T* work, const int64_t* lwork_, int64_t* info) {
  using P = qr::real_prec<T>;
  const char* name = orgqr_names<T>::blocked;
  const int64_t m = *m_, n = *n_, k = *k_, ld = *lda, lwork = *lwork_;
  *info = 0;
  const int64_t mn = m < n ? m : n, mx = m > n ? m : n;
  if (mn <= 10 && mx <= 50) {
    if (lwork == -1) {
      work[0] = P::lwork(&n);
      return;
    }
    org2r(m_, n_, k_, a, lda, tau, work, info);
    return;
  }
  if (n <= 0) {
    const int64_t one = 1;
    work[0] = P::lwork(&one);
    return;
  }
  int64_t nb = orgq::ask(1, name, m, n, k);
  const int64_t lwkopt = nb * n;
  work[0] = P::lwork(&lwkopt);
  if (lwork == -1) return;

  orgq::work_buffer<T> wb(work, lwork, lwkopt);
  T* wk = wb.wk;
  int64_t nbmin = 2, nx = 0;
  if (nb > 1 && nb < k) {
    nx = orgq::ask(3, name, m, n, k);
    if (nx < 0) nx = 0;
    if (nx < k && wb.refused) {
      nb = lwork / n;
      const int64_t q = orgq::ask(2, name, m, n, k);
      nbmin = q > 2 ? q : 2;
    }
  }
  int64_t ki = 0, kk = 0;
  if (nb >= nbmin && nb < k && nx < k) {
    ki = ((k - nx - 1) / nb) * nb;
    kk = k < ki + nb ? k : ki + nb;
    for (int64_t j = kk; j < n; ++j)
      for (int64_t l = 0; l < kk; ++l) *qr::at(a, ld, l, j) = T(0);
  }
  int64_t iinfo = 0;
  if (kk < n) {
    const int64_t mr = m - kk, nr = n - kk, kr = k - kk;
    org2r(&mr, &nr, &kr, qr::at(a, ld, kk, kk), lda, tau + kk, wk, &iinfo);
  }
  if (kk > 0) {
    for (int64_t i = ki; i >= 0; i -= nb) {  // 0-based start of the block
      const int64_t ib = nb < k - i ? nb : k - i;
      const int64_t rows = m - i;
      if (i + ib < n) {
        const int64_t cols = n - i - ib;
        orgq::larft<T>("Forward", "Columnwise", &rows, &ib, qr::at(a, ld, i, i), lda, tau + i,
                       wk, n_, 7, 10);
        orgq::larfb<T>("Left", "No transpose", "Forward", "Columnwise", &rows, &cols, &ib,
                       qr::at(a, ld, i, i), lda, wk, n_, qr::at(a, ld, i, i + ib), lda, wk + ib,
                       n_, 4, 12, 7, 10);
      }
      org2r(&rows, &ib, &ib, qr::at(a, ld, i, i), lda, tau + i, wk, &iinfo);
      for (int64_t j = i; j < i + ib; ++j)
        for (int64_t l = 0; l < i; ++l) *qr::at(a, ld, l, j) = T(0);
    }
  }
  wb.release();
  work[0] = P::lwork(&lwkopt);
}

}  // namespace

void DORG2R(const int64_t* m, const int64_t* n, const int64_t* k, double* a, const int64_t* lda,
            const double* tau, double* work, int64_t* info) {
  org2r(m, n, k, a, lda, tau, work, info);
}
void SORG2R(const int64_t* m, const int64_t* n, const int64_t* k, float* a, const int64_t* lda,
            const float* tau, float* work, int64_t* info) {
  org2r(m, n, k, a, lda, tau, work, info);
}
void DORGQR(const int64_t* m, const int64_t* n, const int64_t* k, double* a, const int64_t* lda,
            const double* tau, double* work, const int64_t* lwork, int64_t* info) {
  orgqr(m, n, k, a, lda, tau, work, lwork, info);
}
void SORGQR(const int64_t* m, const int64_t* n, const int64_t* k, float* a, const int64_t* lda,
            const float* tau, float* work, const int64_t* lwork, int64_t* info) {
  orgqr(m, n, k, a, lda, tau, work, lwork, info);
}

}  // namespace qvn
