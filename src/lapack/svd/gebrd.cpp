// DGEBRD, SGEBRD: blocked reduction of a general M by N matrix to bidiagonal
// form, Q^T*A*P = B (upper bidiagonal when M >= N, lower otherwise). Panels
// of nb rows and columns go to the panel routine, which also returns X and
// Y; the trailing matrix is then updated as A - V*Y^T - X*U^T with two
// matrix products. The last columns, and small matrices, go to the
// unblocked routine.
//
// Arguments (by address): M, N, A (column-major, LDA; out: as the unblocked
// routine leaves it), LDA, D, E, TAUQ, TAUP (as there), WORK (LWORK
// elements; out: WORK(1) the workspace figure), LWORK (-1: query, answered
// with (M + N)*nb), INFO.
// INFO: always 0. The only caller validates every argument beforehand, so
// nothing is checked here; a short LWORK (at least max(1, M, N)) narrows the
// panels or drops to the unblocked routine.
#include "lapack/bidiag/bidiag.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr_real.h"
#include "lapack/svd/svd.h"

namespace qvn {
namespace {

template <class T>
struct gebrd_prec;
template <>
struct gebrd_prec<double> {
  static constexpr const char* name = "DGEBRD";
  static void labrd(const int64_t* m, const int64_t* n, const int64_t* nb, double* a,
                    const int64_t* lda, double* d, double* e, double* tq, double* tp, double* x,
                    const int64_t* ldx, double* y, const int64_t* ldy) {
    dlabrd_entry(m, n, nb, a, lda, d, e, tq, tp, x, ldx, y, ldy);
  }
  static void gebd2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                    double* d, double* e, double* tq, double* tp, double* w, int64_t* info) {
    DGEBD2(m, n, a, lda, d, e, tq, tp, w, info);
  }
};
template <>
struct gebrd_prec<float> {
  static constexpr const char* name = "SGEBRD";
  static void labrd(const int64_t* m, const int64_t* n, const int64_t* nb, float* a,
                    const int64_t* lda, float* d, float* e, float* tq, float* tp, float* x,
                    const int64_t* ldx, float* y, const int64_t* ldy) {
    slabrd_entry(m, n, nb, a, lda, d, e, tq, tp, x, ldx, y, ldy);
  }
  static void gebd2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* d,
                    float* e, float* tq, float* tp, float* w, int64_t* info) {
    SGEBD2(m, n, a, lda, d, e, tq, tp, w, info);
  }
};

template <class T>
void gebrd(const int64_t* m_, const int64_t* n_, T* a, const int64_t* lda, T* d, T* e, T* tauq,
           T* taup, T* work, const int64_t* lwork, int64_t* info) {
  using P = qr::real_prec<T>;
  using G = gebrd_prec<T>;
  const int64_t m = *m_, n = *n_, la = *lda, lw = *lwork;
  *info = 0;
  const int64_t i1 = 1, i2 = 2, i3 = 3, none = -1;
  int64_t nb = ILAENV(&i1, G::name, " ", m_, n_, &none, &none, 6, 1);
  if (nb < 1) nb = 1;
  const int64_t mpn = m + n;
  int64_t fig = mpn * nb;
  work[0] = P::lwork(&fig);
  if (lw == -1) return;
  const int64_t minmn = m < n ? m : n;
  if (minmn == 0) {
    work[0] = 1;
    return;
  }
  int64_t ws = m > n ? m : n;
  int64_t nx = minmn;
  if (nb > 1 && nb < minmn) {
    nx = ILAENV(&i3, G::name, " ", m_, n_, &none, &none, 6, 1);
    if (nx < nb) nx = nb;
    if (nx < minmn) {
      ws = mpn * nb;
      if (lw < ws) {
        const int64_t nbmin = ILAENV(&i2, G::name, " ", m_, n_, &none, &none, 6, 1);
        if (lw >= mpn * nbmin) {
          nb = lw / mpn;
        } else {
          nb = 1;
          nx = minmn;
        }
      }
    } else {
      nx = minmn;
    }
  }
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * la; };
  const T one = 1, mone = -1;
  int64_t i = 1;
  for (; i <= minmn - nx; i += nb) {
    const int64_t mr = m - i + 1, nr = n - i + 1;
    const int64_t mt = m - i - nb + 1, nt = n - i - nb + 1;
    T* x = work;
    T* y = work + m * nb;
    G::labrd(&mr, &nr, &nb, A(i, i), lda, &d[i - 1], &e[i - 1], &tauq[i - 1], &taup[i - 1], x,
             m_, y, n_);
    P::gemm("No transpose", "Transpose", &mt, &nt, &nb, &mone, A(i + nb, i), lda, y + nb, n_,
            &one, A(i + nb, i + nb), lda);
    P::gemm("No transpose", "No transpose", &mt, &nt, &nb, &mone, x + nb, m_, A(i, i + nb), lda,
            &one, A(i + nb, i + nb), lda);
    for (int64_t j = i; j < i + nb; ++j) {
      *A(j, j) = d[j - 1];
      if (m >= n)
        *A(j, j + 1) = e[j - 1];
      else
        *A(j + 1, j) = e[j - 1];
    }
  }
  int64_t iinfo = 0;
  const int64_t mr = m - i + 1, nr = n - i + 1;
  G::gebd2(&mr, &nr, A(i, i), lda, &d[i - 1], &e[i - 1], &tauq[i - 1], &taup[i - 1], work,
           &iinfo);
  work[0] = P::lwork(&ws);
}

}  // namespace

void DGEBRD(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* d,
            double* e, double* tauq, double* taup, double* work, const int64_t* lwork,
            int64_t* info) {
  gebrd(m, n, a, lda, d, e, tauq, taup, work, lwork, info);
}
void SGEBRD(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* d,
            float* e, float* tauq, float* taup, float* work, const int64_t* lwork,
            int64_t* info) {
  gebrd(m, n, a, lda, d, e, tauq, taup, work, lwork, info);
}

}  // namespace qvn
