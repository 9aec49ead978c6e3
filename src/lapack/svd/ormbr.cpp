// DORMBR, SORMBR: multiply a general matrix by one orthogonal factor of the
// bidiagonal reduction without forming it: C := op(X)*C (SIDE "L") or
// C*op(X) (SIDE "R"), X = Q (VECT "Q") or P (VECT "P"), op the identity
// (TRANS "N") or the transpose ("T").
//
// Arguments (by address): VECT, SIDE, TRANS, M, N (C is M by N), K (columns
// of the reduced matrix for "Q", its rows for "P"), A (the reflectors as
// the reduction left them, LDA; only read), LDA, TAU, C (LDC; overwritten),
// LDC, WORK (LWORK elements; out: WORK(1) the optimal LWORK), LWORK (-1:
// query), INFO, then the three letter lengths (not read).
// INFO: 0; -1 VECT, -2 SIDE, -3 TRANS, -4 M, -5 N, -6 K, -8 LDA, -11 LDC,
// -13 LWORK, checked in that order and reported once through XERBLA, before
// anything is touched. The status of the QR or LQ routine is not passed on.
//
// P is kept as the rows of an LQ factorisation, which store P^T: applying P
// is applying that factor transposed, so the LQ routine gets the opposite
// letter. Reflectors that sit one row or column off the diagonal (a wide
// reduction for Q, a tall one for P) leave the first row or column of C
// alone and act on the rest.
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/qr_real.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"

namespace qvn {
namespace {

template <class T>
struct ormbr_prec;
template <>
struct ormbr_prec<double> {
  static constexpr const char* name = "DORMBR";
  static constexpr const char* qr_name = "DORMQR";
  static constexpr const char* lq_name = "DORMLQ";
  static constexpr auto ormqr = dormqr_entry;
  static constexpr auto ormlq = dormlq_entry;
};
template <>
struct ormbr_prec<float> {
  static constexpr const char* name = "SORMBR";
  static constexpr const char* qr_name = "SORMQR";
  static constexpr const char* lq_name = "SORMLQ";
  static constexpr auto ormqr = sormqr_entry;
  static constexpr auto ormlq = sormlq_entry;
};

template <class T>
void ormbr(const char* vect, const char* side, const char* trans, const int64_t* m_,
           const int64_t* n_, const int64_t* k_, const T* a, const int64_t* lda, const T* tau,
           T* c, const int64_t* ldc, T* work, const int64_t* lwork, int64_t* info) {
  using P = qr::real_prec<T>;
  using G = ormbr_prec<T>;
  const int64_t m = *m_, n = *n_, k = *k_, la = *lda, lc = *ldc, lw = *lwork;
  const bool applyq = LSAME(vect, "Q") != 0;
  const bool left = LSAME(side, "L") != 0;
  const bool notran = LSAME(trans, "N") != 0;
  auto mx = [](int64_t p, int64_t q) { return p > q ? p : q; };
  const int64_t nq = left ? m : n;
  const int64_t nw = left ? mx(1, n) : mx(1, m);
  int64_t bad = 0;
  if (!applyq && !LSAME(vect, "P"))
    bad = 1;
  else if (!left && !LSAME(side, "R"))
    bad = 2;
  else if (!notran && !LSAME(trans, "T"))
    bad = 3;
  else if (m < 0)
    bad = 4;
  else if (n < 0)
    bad = 5;
  else if (k < 0)
    bad = 6;
  else if ((applyq && la < mx(1, nq)) || (!applyq && la < mx(1, nq < k ? nq : k)))
    bad = 8;
  else if (lc < mx(1, m))
    bad = 11;
  else if (lw < nw && lw != -1)
    bad = 13;
  *info = -bad;
  int64_t lwkopt = 0;
  if (bad == 0) {
    char opts[2];
    fortran_str_concat(opts, side, trans, 2, 1, 1);
    const int64_t one = 1, none = -1, mm1 = m - 1, nm1 = n - 1;
    const char* name = applyq ? G::qr_name : G::lq_name;
    const int64_t nb = left ? ILAENV(&one, name, opts, &mm1, n_, &mm1, &none, 6, 2)
                            : ILAENV(&one, name, opts, m_, &nm1, &nm1, &none, 6, 2);
    lwkopt = nw * nb;
    work[0] = P::lwork(&lwkopt);
  }
  if (bad != 0) {
    XERBLA(G::name, &bad, 6);
    return;
  }
  if (lw == -1) return;
  if (m == 0 || n == 0) {
    work[0] = 1;
    return;
  }
  const int64_t mi = left ? m - 1 : m, ni = left ? n : n - 1;
  const int64_t i1 = left ? 2 : 1, i2 = left ? 1 : 2;
  T* csub = c + (i1 - 1) + (i2 - 1) * lc;
  int64_t iinfo = 0;
  const int64_t nqm1 = nq - 1;
  if (applyq) {
    if (nq >= k) {
      work[0] = 1;
      G::ormqr(side, trans, m_, n_, k_, a, lda, tau, c, ldc, work, lwork, &iinfo, 1, 1);
    } else if (nq > 1) {
      work[0] = 1;
      G::ormqr(side, trans, &mi, &ni, &nqm1, a + 1, lda, tau, csub, ldc, work, lwork, &iinfo, 1,
               1);
    }
  } else {
    const char* transt = notran ? "T" : "N";
    if (nq > k) {
      work[0] = 1;
      G::ormlq(side, transt, m_, n_, k_, a, lda, tau, c, ldc, work, lwork, &iinfo, 1, 1);
    } else if (nq > 1) {
      work[0] = 1;
      G::ormlq(side, transt, &mi, &ni, &nqm1, a + la, lda, tau, csub, ldc, work, lwork, &iinfo,
               1, 1);
    }
  }
  work[0] = P::lwork(&lwkopt);
}

}  // namespace

void DORMBR(const char* vect, const char* side, const char* trans, const int64_t* m,
            const int64_t* n, const int64_t* k, const double* a, const int64_t* lda,
            const double* tau, double* c, const int64_t* ldc, double* work,
            const int64_t* lwork, int64_t* info, int64_t, int64_t, int64_t) {
  ormbr(vect, side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info);
}
void SORMBR(const char* vect, const char* side, const char* trans, const int64_t* m,
            const int64_t* n, const int64_t* k, const float* a, const int64_t* lda,
            const float* tau, float* c, const int64_t* ldc, float* work, const int64_t* lwork,
            int64_t* info, int64_t, int64_t, int64_t) {
  ormbr(vect, side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info);
}

}  // namespace qvn
