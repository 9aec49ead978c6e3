// DGEQR2, SGEQR2: unblocked Householder QR factorisation A = Q*R of an M by N
// matrix, one reflector per column applied at once to the columns right of
// it.
//
// Arguments (by address): M, N, A (column-major, leading dimension LDA;
// out: R on and above the diagonal, v(2:) of each reflector below it), LDA,
// TAU (min(M, N) scalars), WORK (N elements, scratch), INFO.
// INFO: 0; -1 for M < 0, -2 for N < 0, -4 for LDA < max(1, M), checked in
// that order and reported once through XERBLA with the positive position,
// before anything is touched.
#include "entry/diag.h"
#include "lapack/qr/qr_real.h"

namespace qvn {
namespace {

template <class T>
void geqr2(const char* name, const int64_t* m, const int64_t* n, T* a, const int64_t* lda,
           T* tau, T* work, int64_t* info) {
  using P = qr::real_prec<T>;
  const int64_t mm = *m, nn = *n, ld = *lda;
  if (qr::mn_lda_rejected(name, mm, nn, ld, info)) return;
  const int64_t k = mm < nn ? mm : nn;
  const int64_t unit = 1;
  for (int64_t i = 0; i < k; ++i) {
    const int64_t len = mm - i;
    T* d = qr::at(a, ld, i, i);
    T* below = qr::at(a, ld, (i + 1 < mm ? i + 1 : mm - 1), i);
    P::larfg(&len, d, below, &unit, &tau[i]);
    if (i + 1 < nn) {
      const T keep = *d;
      *d = 1;
      const int64_t cols = nn - i - 1;
      P::larf("Left", &len, &cols, d, &unit, &tau[i], qr::at(a, ld, i, i + 1), lda, work);
      *d = keep;
    }
  }
}

}  // namespace

void DGEQR2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
            double* work, int64_t* info) {
  geqr2("DGEQR2", m, n, a, lda, tau, work, info);
}
void SGEQR2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
            float* work, int64_t* info) {
  geqr2("SGEQR2", m, n, a, lda, tau, work, info);
}

}  // namespace qvn
