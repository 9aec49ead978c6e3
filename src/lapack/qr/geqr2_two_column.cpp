// dgeqr2_two_column, sgeqr2_two_column: unblocked Householder QR of an M by N
// panel (M > N expected) leaving R, the reflectors and TAU as the unblocked
// QR does, with one pass over the panel per column.
//
// Arguments (by address): M, N, A (column-major, leading dimension LDA),
// LDA, TAU (min(M, N) scalars), WORK (at least N elements, scratch); the
// single twin takes LWORK as well and does not read it.
// INFO: none; nothing is checked. min(M, N) <= 0 returns at once.
//
// Per column one product A(j+1:M, j:N)^T * A(j+1:M, j) gives the squared
// norm of the part to annihilate and its products with the later columns;
// when the screening test finds them all finite and above the safe
// minimum, the reflector and the update row come straight from them.
// Otherwise the column takes the careful road (the full generator and a
// second product). Columns are taken two per pass, an odd last one after.
#include "lapack/qr/qr_real.h"

namespace qvn {
namespace {

template <class T>
void one_column(int64_t j, int64_t m, int64_t n, T* a, const int64_t* lda, T* tau, T* work,
                const T* thr) {
  using P = qr::real_prec<T>;
  const int64_t la = *lda, r = m - j + 1, c = n - j + 1, ione = 1;
  auto A = [&](int64_t i, int64_t k) { return a + (i - 1) + (k - 1) * la; };
  tau[j - 1] = 0;
  if (r <= 1) return;
  const T one = 1, zero = 0;
  const int64_t below = r - 1;
  work[0] = 0;
  P::gemv("C", &below, &c, &one, A(j + 1, j), lda, A(j + 1, j), &ione, &zero, work, &ione);
  int64_t flag = 0;
  if constexpr (sizeof(T) == 8) {
    dvector_needs_scaling(&c, work, thr, &flag);
    dlarfg_from_norm2(&r, A(j, j), A(j + 1, j), &ione, &work[0], &tau[j - 1], &flag);
  } else {
    svector_needs_scaling(&c, work, thr, &flag);
    slarfg_from_norm2(&r, A(j, j), A(j + 1, j), &ione, &work[0], &tau[j - 1], &flag);
  }
  const T beta = *A(j, j);
  *A(j, j) = 1;
  if (flag == 0) {
    const T s = work[0];
    if constexpr (sizeof(T) == 8)
      dgeqr2_panel_coeffs(&c, work, A(j, j), lda, &s, &tau[j - 1]);
    else
      sgeqr2_panel_coeffs(&c, work, A(j, j), lda, &s, &tau[j - 1]);
    work[0] = s;
  } else {
    const int64_t rest = c - 1;
    if (rest > 0) {
      const T mt = -tau[j - 1];
      P::gemv("C", &r, &rest, &one, A(j, j + 1), lda, A(j, j), &ione, &zero, work + 1, &ione);
      P::scal(&rest, &mt, work + 1, &ione);
    }
    work[0] = 1;
  }
  if constexpr (sizeof(T) == 8)
    dgeqr2_panel_update(&flag, &j, A(j, j), &n, lda, work, &j, &r);
  else
    sgeqr2_panel_update(&flag, &j, A(j, j), &n, lda, work, &j, &r);
  *A(j, j) = beta;
}

template <class T>
void two_column(const int64_t* m_, const int64_t* n_, T* a, const int64_t* lda, T* tau,
                T* work) {
  using P = qr::real_prec<T>;
  const int64_t m = *m_, n = *n_;
  const int64_t k = m < n ? m : n;
  if (k <= 0) return;
  const T thr = P::lamch("S") / P::lamch("E");
  int64_t j = 1;
  for (; j + 1 <= k; j += 2) {
    one_column(j, m, n, a, lda, tau, work, &thr);
    one_column(j + 1, m, n, a, lda, tau, work, &thr);
  }
  if (j == k) one_column(j, m, n, a, lda, tau, work, &thr);
}

}  // namespace

void dgeqr2_two_column(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                       double* tau, double* work) {
  two_column(m, n, a, lda, tau, work);
}
void sgeqr2_two_column(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                       float* tau, float* work, const int64_t*) {
  two_column(m, n, a, lda, tau, work);
}

}  // namespace qvn
