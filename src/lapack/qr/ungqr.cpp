// CUNGQR: the M by N single-complex matrix Q with orthonormal columns left
// by a QR factorisation as K reflectors, Q = H(1)*...*H(K) (its first N
// columns). CUNG2R: the same one reflector at a time.
//
// Arguments (by address): M, N, K (0 <= K <= N <= M), A (column-major
// complex pairs, leading dimension LDA; in: reflector i in A(i+1:M, i);
// out: Q), LDA, TAU (K complex), WORK, LWORK (CUNGQR only; -1: workspace
// query), INFO.
// CUNGQR checks nothing (INFO := 0); CUNG2R checks M (-1), N (-2), K (-3),
// LDA (-5) in that order and reports the first failure through XERBLA.
//
// The roads are those of the real DORGQR (small matrices unblocked, a work
// buffer completing a short LWORK). WORK(1) receives (optimal size, 0). When
// CLARFT cannot get its work vector it reports and leaves T as it was; the
// result is then not trustworthy and nothing here can tell.
#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/org_orm_common.h"
#include "lapack/qr/ung_unm.h"

namespace qvn {
namespace {

inline float* el(float* a, int64_t lda, int64_t i, int64_t j) { return a + 2 * (i + j * lda); }

void put_size(float* work, int64_t size) {
  work[0] = lwork_to_float(&size);
  work[1] = 0.0f;
}

}  // namespace

void CUNG2R(const int64_t* m_, const int64_t* n_, const int64_t* k_, float* a,
            const int64_t* lda, const float* tau, float* work, int64_t* info) {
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
    XERBLA("CUNG2R", &bad, 6);
    return;
  }
  *info = 0;
  if (n <= 0) return;
  for (int64_t j = k; j < n; ++j) {
    for (int64_t l = 0; l < m; ++l) el(a, ld, l, j)[0] = el(a, ld, l, j)[1] = 0.0f;
    el(a, ld, j, j)[0] = 1.0f;
  }
  const int64_t unit = 1;
  for (int64_t i = k - 1; i >= 0; --i) {
    float* d = el(a, ld, i, i);
    const float* ti = tau + 2 * i;
    if (i + 1 < n) {
      d[0] = 1.0f;
      d[1] = 0.0f;
      const int64_t rows = m - i, cols = n - i - 1;
      CLARF("Left", &rows, &cols, d, &unit, ti, el(a, ld, i, i + 1), lda, work);
    }
    if (i + 1 < m) {
      const int64_t len = m - i - 1;
      const float s[2] = {-ti[0], -ti[1]};
      CSCAL(&len, s, d + 2, &unit);
    }
    d[0] = 1.0f - ti[0];
    d[1] = -ti[1];
    for (int64_t l = 0; l < i; ++l) el(a, ld, l, i)[0] = el(a, ld, l, i)[1] = 0.0f;
  }
}

void CUNGQR(const int64_t* m_, const int64_t* n_, const int64_t* k_, float* a,
            const int64_t* lda, const float* tau, float* work, const int64_t* lwork_,
            int64_t* info) {
  const char* name = "CUNGQR";
  const int64_t m = *m_, n = *n_, k = *k_, ld = *lda, lwork = *lwork_;
  *info = 0;
  const int64_t mn = m < n ? m : n, mx = m > n ? m : n;
  if (mn <= 10 && mx <= 50) {
    if (lwork == -1) {
      put_size(work, n);
      return;
    }
    CUNG2R(m_, n_, k_, a, lda, tau, work, info);
    return;
  }
  if (n <= 0) {
    put_size(work, 1);
    return;
  }
  int64_t nb = orgq::ask(1, name, m, n, k);
  const int64_t lwkopt = nb * n;
  put_size(work, lwkopt);
  if (lwork == -1) return;

  orgq::work_buffer<float> wb(work, lwork, lwkopt, 8);
  float* wk = wb.wk;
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
      for (int64_t l = 0; l < kk; ++l) el(a, ld, l, j)[0] = el(a, ld, l, j)[1] = 0.0f;
  }
  int64_t iinfo = 0;
  if (kk < n) {
    const int64_t mr = m - kk, nr = n - kk, kr = k - kk;
    CUNG2R(&mr, &nr, &kr, el(a, ld, kk, kk), lda, tau + 2 * kk, wk, &iinfo);
  }
  if (kk > 0) {
    for (int64_t i = ki; i >= 0; i -= nb) {
      const int64_t ib = nb < k - i ? nb : k - i;
      const int64_t rows = m - i;
      if (i + ib < n) {
        const int64_t cols = n - i - ib;
        CLARFT("Forward", "Columnwise", &rows, &ib, el(a, ld, i, i), lda, tau + 2 * i, wk, n_, 7,
               10);
        CLARFB("Left", "No transpose", "Forward", "Columnwise", &rows, &cols, &ib,
               el(a, ld, i, i), lda, wk, n_, el(a, ld, i, i + ib), lda, wk + 2 * ib, n_, 4, 12,
               7, 10);
      }
      CUNG2R(&rows, &ib, &ib, el(a, ld, i, i), lda, tau + 2 * i, wk, &iinfo);
      for (int64_t j = i; j < i + ib; ++j)
        for (int64_t l = 0; l < i; ++l) el(a, ld, l, j)[0] = el(a, ld, l, j)[1] = 0.0f;
    }
  }
  wb.release();
  put_size(work, lwkopt);
}

}  // namespace qvn
