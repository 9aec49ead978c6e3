// DLABRD, SLABRD: reduce the first NB rows and columns of a general M by N
// matrix to bidiagonal form, Q^T*A*P, and return X and Y so that the caller
// can update the trailing matrix as A - V*Y^T - X*U^T with two matrix
// products. dlabrd_entry, slabrd_entry: the forwards the blocked reductions
// call.
//
// Arguments (by address): M, N, NB (1 <= NB <= min(M, N)), A (column-major,
// LDA >= M; out: the panel's reflectors, with 1.0 left in every unit slot
// that held a bidiagonal entry), LDA, D and E (NB entries: diagonal and
// off-diagonal, the superdiagonal when M >= N, else the subdiagonal), TAUQ
// and TAUP (NB factors), X (LDX by NB, rows 1..M), LDX, Y (LDY by NB, rows
// 1..N), LDY.
// INFO: none; nothing is checked.
//
// The sequence of matrix-vector products is the classic one, call for call:
// products with an empty side are still made (they leave y alone, and every
// one of them has beta = 1 or an empty y). The tops X(1:i, i) and Y(1:i, i)
// are scratch for the short intermediate products.
#include "lapack/bidiag/bidiag.h"
#include "lapack/qr/qr_real.h"

namespace qvn {
namespace {

template <class T>
void labrd(const int64_t* m_, const int64_t* n_, const int64_t* nb_, T* a, const int64_t* lda,
           T* d, T* e, T* tauq, T* taup, T* x, const int64_t* ldx, T* y, const int64_t* ldy) {
  using P = qr::real_prec<T>;
  const int64_t m = *m_, n = *n_, nb = *nb_;
  if (m <= 0 || n <= 0 || nb < 1) return;
  const int64_t la = *lda, lx = *ldx, ly = *ldy;
  // 1-based element addresses, as the recurrences are written.
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * la; };
  auto X = [&](int64_t i, int64_t j) { return x + (i - 1) + (j - 1) * lx; };
  auto Y = [&](int64_t i, int64_t j) { return y + (i - 1) + (j - 1) * ly; };
  const T one = 1, mone = -1, zero = 0;
  const int64_t ione = 1;
  const char* nt = "No transpose";
  const char* tr = "Transpose";
  auto mn = [](int64_t p, int64_t q) { return p < q ? p : q; };

  if (m >= n) {
    for (int64_t i = 1; i <= nb; ++i) {
      int64_t r = m - i + 1, c = i - 1;
      P::gemv(nt, &r, &c, &mone, A(i, 1), lda, Y(i, 1), ldy, &one, A(i, i), &ione);
      P::gemv(nt, &r, &c, &mone, X(i, 1), ldx, A(1, i), &ione, &one, A(i, i), &ione);
      P::larfg(&r, A(i, i), A(mn(i + 1, m), i), &ione, &tauq[i - 1]);
      d[i - 1] = *A(i, i);
      if (i >= n) continue;
      *A(i, i) = one;
      int64_t nr = n - i, im1 = i - 1, mi = m - i, ii = i;
      P::gemv(tr, &r, &nr, &one, A(i, i + 1), lda, A(i, i), &ione, &zero, Y(i + 1, i), &ione);
      P::gemv(tr, &r, &im1, &one, A(i, 1), lda, A(i, i), &ione, &zero, Y(1, i), &ione);
      P::gemv(nt, &nr, &im1, &mone, Y(i + 1, 1), ldy, Y(1, i), &ione, &one, Y(i + 1, i), &ione);
      P::gemv(tr, &r, &im1, &one, X(i, 1), ldx, A(i, i), &ione, &zero, Y(1, i), &ione);
      P::gemv(tr, &im1, &nr, &mone, A(1, i + 1), lda, Y(1, i), &ione, &one, Y(i + 1, i), &ione);
      P::scal(&nr, &tauq[i - 1], Y(i + 1, i), &ione);

      P::gemv(nt, &nr, &ii, &mone, Y(i + 1, 1), ldy, A(i, 1), lda, &one, A(i, i + 1), lda);
      P::gemv(tr, &im1, &nr, &mone, A(1, i + 1), lda, X(i, 1), ldx, &one, A(i, i + 1), lda);
      P::larfg(&nr, A(i, i + 1), A(i, mn(i + 2, n)), lda, &taup[i - 1]);
      e[i - 1] = *A(i, i + 1);
      *A(i, i + 1) = one;

      P::gemv(nt, &mi, &nr, &one, A(i + 1, i + 1), lda, A(i, i + 1), lda, &zero, X(i + 1, i),
              &ione);
      P::gemv(tr, &nr, &ii, &one, Y(i + 1, 1), ldy, A(i, i + 1), lda, &zero, X(1, i), &ione);
      P::gemv(nt, &mi, &ii, &mone, A(i + 1, 1), lda, X(1, i), &ione, &one, X(i + 1, i), &ione);
      P::gemv(nt, &im1, &nr, &one, A(1, i + 1), lda, A(i, i + 1), lda, &zero, X(1, i), &ione);
      P::gemv(nt, &mi, &im1, &mone, X(i + 1, 1), ldx, X(1, i), &ione, &one, X(i + 1, i), &ione);
      P::scal(&mi, &taup[i - 1], X(i + 1, i), &ione);
    }
  } else {
    for (int64_t i = 1; i <= nb; ++i) {
      int64_t r = n - i + 1, c = i - 1;
      P::gemv(nt, &r, &c, &mone, Y(i, 1), ldy, A(i, 1), lda, &one, A(i, i), lda);
      P::gemv(tr, &c, &r, &mone, A(1, i), lda, X(i, 1), ldx, &one, A(i, i), lda);
      P::larfg(&r, A(i, i), A(i, mn(i + 1, n)), lda, &taup[i - 1]);
      d[i - 1] = *A(i, i);
      if (i >= m) continue;
      *A(i, i) = one;
      int64_t mi = m - i, im1 = i - 1, nr = n - i, ii = i;
      P::gemv(nt, &mi, &r, &one, A(i + 1, i), lda, A(i, i), lda, &zero, X(i + 1, i), &ione);
      P::gemv(tr, &r, &im1, &one, Y(i, 1), ldy, A(i, i), lda, &zero, X(1, i), &ione);
      P::gemv(nt, &mi, &im1, &mone, A(i + 1, 1), lda, X(1, i), &ione, &one, X(i + 1, i), &ione);
      P::gemv(nt, &im1, &r, &one, A(1, i), lda, A(i, i), lda, &zero, X(1, i), &ione);
      P::gemv(nt, &mi, &im1, &mone, X(i + 1, 1), ldx, X(1, i), &ione, &one, X(i + 1, i), &ione);
      P::scal(&mi, &taup[i - 1], X(i + 1, i), &ione);

      P::gemv(nt, &mi, &im1, &mone, A(i + 1, 1), lda, Y(i, 1), ldy, &one, A(i + 1, i), &ione);
      P::gemv(nt, &mi, &ii, &mone, X(i + 1, 1), ldx, A(1, i), &ione, &one, A(i + 1, i), &ione);
      P::larfg(&mi, A(i + 1, i), A(mn(i + 2, m), i), &ione, &tauq[i - 1]);
      e[i - 1] = *A(i + 1, i);
      *A(i + 1, i) = one;

      P::gemv(tr, &mi, &nr, &one, A(i + 1, i + 1), lda, A(i + 1, i), &ione, &zero, Y(i + 1, i),
              &ione);
      P::gemv(tr, &mi, &im1, &one, A(i + 1, 1), lda, A(i + 1, i), &ione, &zero, Y(1, i), &ione);
      P::gemv(nt, &nr, &im1, &mone, Y(i + 1, 1), ldy, Y(1, i), &ione, &one, Y(i + 1, i), &ione);
      P::gemv(tr, &mi, &ii, &one, X(i + 1, 1), ldx, A(i + 1, i), &ione, &zero, Y(1, i), &ione);
      P::gemv(tr, &ii, &nr, &mone, A(1, i + 1), lda, Y(1, i), &ione, &one, Y(i + 1, i), &ione);
      P::scal(&nr, &tauq[i - 1], Y(i + 1, i), &ione);
    }
  }
}

}  // namespace

#define QVN_LABRD_DEF(name, T, impl)                                                         \
  void name(const int64_t* m, const int64_t* n, const int64_t* nb, T* a, const int64_t* lda, \
            T* d, T* e, T* tauq, T* taup, T* x, const int64_t* ldx, T* y,                    \
            const int64_t* ldy) {                                                            \
    impl(m, n, nb, a, lda, d, e, tauq, taup, x, ldx, y, ldy);                                \
  }
QVN_LABRD_DEF(DLABRD, double, labrd<double>)
QVN_LABRD_DEF(SLABRD, float, labrd<float>)
QVN_LABRD_DEF(dlabrd_entry, double, DLABRD)
QVN_LABRD_DEF(slabrd_entry, float, SLABRD)
#undef QVN_LABRD_DEF

}  // namespace qvn
