// DGEBD2, SGEBD2: unblocked reduction of a general M by N matrix to
// bidiagonal form, Q^T*A*P = B, one reflector pair per step: upper
// bidiagonal when M >= N, lower bidiagonal when M < N.
//
// Arguments (by address): M, N, A (column-major, LDA; out: B on the diagonal
// and the first super- or subdiagonal, the reflectors of Q below and those of
// P to the right of it), LDA, D (min(M, N)), E (min(M, N) - 1), TAUQ and TAUP
// (min(M, N) factors each; the reflector with nothing to annihilate gets 0),
// WORK (max(M, N) elements, scratch), INFO.
// INFO: 0; -1 for M < 0, -2 for N < 0, -4 for LDA < max(1, M), checked in
// that order and reported once through XERBLA, before anything is touched.
#include "lapack/qr/qr_real.h"
#include "lapack/svd/svd.h"

namespace qvn {
namespace {

template <class T>
void gebd2(const char* name, const int64_t* m_, const int64_t* n_, T* a, const int64_t* lda,
           T* d, T* e, T* tauq, T* taup, T* work, int64_t* info) {
  using P = qr::real_prec<T>;
  const int64_t m = *m_, n = *n_, la = *lda;
  if (qr::mn_lda_rejected(name, m, n, la, info)) return;
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * la; };
  auto mn = [](int64_t p, int64_t q) { return p < q ? p : q; };
  const int64_t ione = 1;
  if (m >= n) {
    for (int64_t i = 1; i <= n; ++i) {
      int64_t r = m - i + 1;
      P::larfg(&r, A(i, i), A(mn(i + 1, m), i), &ione, &tauq[i - 1]);
      d[i - 1] = *A(i, i);
      if (i < n) {
        int64_t c = n - i, mi = m - i;
        *A(i, i) = 1;
        P::larf("Left", &r, &c, A(i, i), &ione, &tauq[i - 1], A(i, i + 1), lda, work);
        *A(i, i) = d[i - 1];
        P::larfg(&c, A(i, i + 1), A(i, mn(i + 2, n)), lda, &taup[i - 1]);
        e[i - 1] = *A(i, i + 1);
        *A(i, i + 1) = 1;
        P::larf("Right", &mi, &c, A(i, i + 1), lda, &taup[i - 1], A(i + 1, i + 1), lda, work);
        *A(i, i + 1) = e[i - 1];
      } else {
        taup[i - 1] = 0;
      }
    }
  } else {
    for (int64_t i = 1; i <= m; ++i) {
      int64_t c = n - i + 1;
      P::larfg(&c, A(i, i), A(i, mn(i + 1, n)), lda, &taup[i - 1]);
      d[i - 1] = *A(i, i);
      if (i < m) {
        int64_t mi = m - i, ni = n - i;
        *A(i, i) = 1;
        P::larf("Right", &mi, &c, A(i, i), lda, &taup[i - 1], A(i + 1, i), lda, work);
        *A(i, i) = d[i - 1];
        P::larfg(&mi, A(i + 1, i), A(mn(i + 2, m), i), &ione, &tauq[i - 1]);
        e[i - 1] = *A(i + 1, i);
        *A(i + 1, i) = 1;
        P::larf("Left", &mi, &ni, A(i + 1, i), &ione, &tauq[i - 1], A(i + 1, i + 1), lda, work);
        *A(i + 1, i) = e[i - 1];
      } else {
        tauq[i - 1] = 0;
      }
    }
  }
}

}  // namespace

void DGEBD2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* d,
            double* e, double* tauq, double* taup, double* work, int64_t* info) {
  gebd2("DGEBD2", m, n, a, lda, d, e, tauq, taup, work, info);
}
void SGEBD2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* d,
            float* e, float* tauq, float* taup, float* work, int64_t* info) {
  gebd2("SGEBD2", m, n, a, lda, d, e, tauq, taup, work, info);
}

}  // namespace qvn
