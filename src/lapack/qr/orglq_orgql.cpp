// DORGLQ, SORGLQ: the M by N matrix Q with orthonormal rows left by an LQ
// factorisation as K reflectors (Q = H(K)*...*H(1), its first M rows;
// reflector i in A(i, i+1:N)). SORGQL: the M by N matrix Q with orthonormal
// columns left by a QL factorisation (Q = H(K)*...*H(1), its last N columns;
// reflector i in A(1:M-K+i-1, N-K+i) with its unit at row M-K+i).
// DORGL2, SORGL2, SORG2L: the same one reflector at a time.
//
// Arguments (by address): M, N, K, A (column-major, leading dimension LDA;
// out: Q), LDA, TAU (K scalars), WORK, LWORK (blocked only; -1: workspace
// query), INFO.
// INFO: 0, or minus the position of the first bad argument (M -1, N -2,
// K -3, LDA -5, and for the blocked routines LWORK -8), reported through
// XERBLA under the routine's name. The blocked routines write the optimal
// size into WORK(1) on every return, failures included (it is computed
// before any check). The unblocked routines touch nothing on a failure.
//
// A short LWORK is completed by a work buffer so that the tuned block size
// stays; only when none can be had does the block size shrink to what WORK
// holds.
#include "entry/diag.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/org_orm_common.h"
#include "lapack/qr/qr_real.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

template <class T>
void report(const char* name, int64_t bad, int64_t* info) {
  *info = -bad;
  XERBLA(name, &bad, 6);
}

template <class T>
void orgl2(const char* name, const int64_t* m_, const int64_t* n_, const int64_t* k_, T* a,
           const int64_t* lda, const T* tau, T* work, int64_t* info) {
  using P = qr::real_prec<T>;
  const int64_t m = *m_, n = *n_, k = *k_, ld = *lda;
  int64_t bad = 0;
  if (m < 0)
    bad = 1;
  else if (n < m)
    bad = 2;
  else if (k < 0 || k > m)
    bad = 3;
  else if (ld < (m > 1 ? m : 1))
    bad = 5;
  if (bad != 0) return report<T>(name, bad, info);
  *info = 0;
  if (m <= 0) return;
  if (k < m) {
    for (int64_t j = 0; j < n; ++j) {
      for (int64_t l = k; l < m; ++l) *qr::at(a, ld, l, j) = T(0);
      if (j >= k && j < m) *qr::at(a, ld, j, j) = T(1);
    }
  }
  for (int64_t i = k - 1; i >= 0; --i) {
    T* d = qr::at(a, ld, i, i);
    if (i + 1 < n) {
      if (i + 1 < m) {
        *d = T(1);
        const int64_t rows = m - i - 1, cols = n - i;
        P::larf("Right", &rows, &cols, d, lda, &tau[i], qr::at(a, ld, i + 1, i), lda, work);
      }
      const int64_t len = n - i - 1;
      const T s = -tau[i];
      P::scal(&len, &s, qr::at(a, ld, i, i + 1), lda);
    }
    *d = T(1) - tau[i];
    for (int64_t l = 0; l < i; ++l) *qr::at(a, ld, i, l) = T(0);
  }
}

template <class T>
void org2l(const int64_t* m_, const int64_t* n_, const int64_t* k_, T* a, const int64_t* lda,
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
  if (bad != 0) return report<T>("SORG2L", bad, info);
  *info = 0;
  if (n <= 0) return;
  for (int64_t j = 0; j < n - k; ++j) {
    for (int64_t l = 0; l < m; ++l) *qr::at(a, ld, l, j) = T(0);
    *qr::at(a, ld, m - n + j, j) = T(1);
  }
  const int64_t unit = 1;
  for (int64_t i = 0; i < k; ++i) {
    const int64_t ii = n - k + i;       // 0-based column
    const int64_t rows = m - n + ii + 1;  // rows 0 .. m-n+ii
    *qr::at(a, ld, rows - 1, ii) = T(1);
    P::larf("Left", &rows, &ii, qr::at(a, ld, 0, ii), &unit, &tau[i], a, lda, work);
    const int64_t len = rows - 1;
    const T s = -tau[i];
    P::scal(&len, &s, qr::at(a, ld, 0, ii), &unit);
    *qr::at(a, ld, rows - 1, ii) = T(1) - tau[i];
    for (int64_t l = rows; l < m; ++l) *qr::at(a, ld, l, ii) = T(0);
  }
}

// The start every blocked routine shares: the block size and WORK(1), the
// checks, the query and the empty return. False when the routine is done.
template <class T>
bool start(const char* name, bool ql, int64_t m, int64_t n, int64_t k, int64_t lda,
           int64_t lwork, T* work, int64_t* info, int64_t* nb, int64_t* lwkopt) {
  using P = qr::real_prec<T>;
  *info = 0;
  *nb = orgq::ask(1, name, m, n, k);
  const int64_t ldw = ql ? n : m;
  *lwkopt = *nb * (ldw > 1 ? ldw : 1);
  work[0] = P::lwork(lwkopt);
  int64_t bad = 0;
  if (m < 0)
    bad = 1;
  else if (ql ? (n < 0 || n > m) : n < m)
    bad = 2;
  else if (k < 0 || k > (ql ? n : m))
    bad = 3;
  else if (lda < (m > 1 ? m : 1))
    bad = 5;
  else if (lwork < (ldw > 1 ? ldw : 1) && lwork != -1)
    bad = 8;
  if (bad != 0) {
    report<T>(name, bad, info);
    return false;
  }
  if (lwork == -1) return false;
  if (ldw <= 0) {
    const int64_t one = 1;
    work[0] = P::lwork(&one);
    return false;
  }
  return true;
}

// NB, NBMIN and NX after the work buffer was asked for.
template <class T>
void block_params(const char* name, int64_t m, int64_t n, int64_t k, int64_t lwork, int64_t ldw,
                  bool refused, int64_t* nb, int64_t* nbmin, int64_t* nx) {
  *nbmin = 2;
  *nx = 0;
  if (*nb > 1 && *nb < k) {
    *nx = orgq::ask(3, name, m, n, k);
    if (*nx < 0) *nx = 0;
    if (*nx < k && refused) {
      *nb = lwork / ldw;
      const int64_t q = orgq::ask(2, name, m, n, k);
      *nbmin = q > 2 ? q : 2;
    }
  }
}

template <class T>
void orglq(const char* name, const char* name2, const int64_t* m_, const int64_t* n_,
           const int64_t* k_, T* a, const int64_t* lda, const T* tau, T* work,
           const int64_t* lwork_, int64_t* info) {
  using P = qr::real_prec<T>;
  const int64_t m = *m_, n = *n_, k = *k_, ld = *lda, lwork = *lwork_;
  int64_t nb = 1, lwkopt = 1;
  if (!start<T>(name, false, m, n, k, ld, lwork, work, info, &nb, &lwkopt)) return;
  orgq::work_buffer<T> wb(work, lwork, lwkopt);
  T* wk = wb.wk;
  int64_t nbmin = 2, nx = 0;
  block_params<T>(name, m, n, k, lwork, m, wb.refused, &nb, &nbmin, &nx);
  int64_t ki = 0, kk = 0;
  if (nb >= nbmin && nb < k && nx < k) {
    ki = ((k - nx - 1) / nb) * nb;
    kk = k < ki + nb ? k : ki + nb;
    for (int64_t j = 0; j < kk; ++j)
      for (int64_t l = kk; l < m; ++l) *qr::at(a, ld, l, j) = T(0);
  }
  int64_t iinfo = 0;
  if (kk < m) {
    const int64_t mr = m - kk, nr = n - kk, kr = k - kk;
    orgl2<T>(name2, &mr, &nr, &kr, qr::at(a, ld, kk, kk), lda, tau + kk, wk, &iinfo);
  }
  if (kk > 0) {
    for (int64_t i = ki; i >= 0; i -= nb) {
      const int64_t ib = nb < k - i ? nb : k - i, cols = n - i;
      if (i + ib < m) {
        const int64_t rows = m - i - ib;
        orgq::larft<T>("Forward", "Rowwise", &cols, &ib, qr::at(a, ld, i, i), lda, tau + i, wk,
                       m_, 7, 7);
        orgq::larfb<T>("Right", "T", "Forward", "Rowwise", &rows, &cols, &ib,
                       qr::at(a, ld, i, i), lda, wk, m_, qr::at(a, ld, i + ib, i), lda, wk + ib,
                       m_, 5, 1, 7, 7);
      }
      orgl2<T>(name2, &ib, &cols, &ib, qr::at(a, ld, i, i), lda, tau + i, wk, &iinfo);
      for (int64_t j = 0; j < i; ++j)
        for (int64_t l = i; l < i + ib; ++l) *qr::at(a, ld, l, j) = T(0);
    }
  }
  wb.release();
  work[0] = P::lwork(&lwkopt);
}

void sorgql(const int64_t* m_, const int64_t* n_, const int64_t* k_, float* a,
            const int64_t* lda, const float* tau, float* work, const int64_t* lwork_,
            int64_t* info) {
  using T = float;
  using P = qr::real_prec<T>;
  const char* name = "SORGQL";
  const int64_t m = *m_, n = *n_, k = *k_, ld = *lda, lwork = *lwork_;
  int64_t nb = 1, lwkopt = 1;
  if (!start<T>(name, true, m, n, k, ld, lwork, work, info, &nb, &lwkopt)) return;
  orgq::work_buffer<T> wb(work, lwork, lwkopt);
  T* wk = wb.wk;
  int64_t nbmin = 2, nx = 0;
  block_params<T>(name, m, n, k, lwork, n, wb.refused, &nb, &nbmin, &nx);
  int64_t kk = 0;
  if (nb >= nbmin && nb < k && nx < k) {
    const int64_t r = ((k - nx + nb - 1) / nb) * nb;
    kk = k < r ? k : r;
    for (int64_t j = 0; j < n - kk; ++j)
      for (int64_t l = m - kk; l < m; ++l) *qr::at(a, ld, l, j) = T(0);
  }
  int64_t iinfo = 0;
  {
    const int64_t mr = m - kk, nr = n - kk, kr = k - kk;
    org2l<T>(&mr, &nr, &kr, a, lda, tau, wk, &iinfo);
  }
  if (kk > 0) {
    for (int64_t i = k - kk; i < k; i += nb) {  // 0-based reflector index
      const int64_t ib = nb < k - i ? nb : k - i;
      const int64_t col = n - k + i;            // 0-based column of reflector i
      const int64_t rows = m - k + i + ib;
      if (col > 0) {
        orgq::larft<T>("Backward", "Columnwise", &rows, &ib, qr::at(a, ld, 0, col), lda,
                       tau + i, wk, n_, 8, 10);
        orgq::larfb<T>("Left", "No transpose", "Backward", "Columnwise", &rows, &col, &ib,
                       qr::at(a, ld, 0, col), lda, wk, n_, a, lda, wk + ib, n_, 4, 12, 8, 10);
      }
      org2l<T>(&rows, &ib, &ib, qr::at(a, ld, 0, col), lda, tau + i, wk, &iinfo);
      for (int64_t j = col; j < col + ib; ++j)
        for (int64_t l = rows; l < m; ++l) *qr::at(a, ld, l, j) = T(0);
    }
  }
  wb.release();
  work[0] = P::lwork(&lwkopt);
}

}  // namespace

void DORGL2(const int64_t* m, const int64_t* n, const int64_t* k, double* a, const int64_t* lda,
            const double* tau, double* work, int64_t* info) {
  orgl2<double>("DORGL2", m, n, k, a, lda, tau, work, info);
}
void SORGL2(const int64_t* m, const int64_t* n, const int64_t* k, float* a, const int64_t* lda,
            const float* tau, float* work, int64_t* info) {
  orgl2<float>("SORGL2", m, n, k, a, lda, tau, work, info);
}
void SORG2L(const int64_t* m, const int64_t* n, const int64_t* k, float* a, const int64_t* lda,
            const float* tau, float* work, int64_t* info) {
  org2l<float>(m, n, k, a, lda, tau, work, info);
}
void DORGLQ(const int64_t* m, const int64_t* n, const int64_t* k, double* a, const int64_t* lda,
            const double* tau, double* work, const int64_t* lwork, int64_t* info) {
  orglq<double>("DORGLQ", "DORGL2", m, n, k, a, lda, tau, work, lwork, info);
}
void SORGLQ(const int64_t* m, const int64_t* n, const int64_t* k, float* a, const int64_t* lda,
            const float* tau, float* work, const int64_t* lwork, int64_t* info) {
  orglq<float>("SORGLQ", "SORGL2", m, n, k, a, lda, tau, work, lwork, info);
}
void SORGQL(const int64_t* m, const int64_t* n, const int64_t* k, float* a, const int64_t* lda,
            const float* tau, float* work, const int64_t* lwork, int64_t* info) {
  sorgql(m, n, k, a, lda, tau, work, lwork, info);
}

}  // namespace qvn
