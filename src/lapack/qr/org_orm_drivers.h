// The drivers that form (xORGQR/xUNGQR, xORG2R/xUNG2R) and apply
// (xORMQR/xORMLQ/xUNMQR and their unblocked partners) Q, written once over
// an element policy: double, float, or single complex stored as float pairs.
// Baseline code only.
#pragma once

#include <cstdint>

#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm_common.h"
#include "lapack/qr/qr.h"
#include "lapack/qr/qr_real.h"
#include "lapack/qr/ung_unm.h"
#include "runtime/core.h"

namespace qvn {
namespace orgq {

// ---- element policies ----------------------------------------------------------------------
// R: the stored scalar; W: scalars per element; the letter a transposed Q is
// asked for by; the routine names; WORK(1) writes; the reflector routines.
template <class R>
struct real_elem {
  using S = R;
  static constexpr int W = 1;
  static constexpr const char* adjoint = "T";
  static void put_size(S* work, int64_t n) { work[0] = qr::real_prec<R>::lwork(&n); }
  static void set(S* p, S re, S) { *p = re; }
  // A(i,i) := 1 - tau.
  static void one_minus(S* p, const S* tau) { *p = S(1) - *tau; }
  static void scal_neg(const int64_t* n, const S* tau, S* x, const int64_t* inc) {
    const S s = -*tau;
    qr::real_prec<R>::scal(n, &s, x, inc);
  }
  static void larf(const char* side, const int64_t* m, const int64_t* n, const S* v,
                   const int64_t* incv, const S* tau, S* c, const int64_t* ldc, S* work) {
    qr::real_prec<R>::larf(side, m, n, v, incv, tau, c, ldc, work);
  }
  static void larf_iu(const char* side, const int64_t* m, const int64_t* n, const S* v,
                      const int64_t* incv, const S* tau, bool, S* c, const int64_t* ldc,
                      S* work) {
    const int64_t unit = 1;
    if constexpr (sizeof(R) == 8)
      dlarf_implicit_unit(side, m, n, &unit, v, incv, tau, c, ldc, work, 1);
    else
      slarf_implicit_unit(side, m, n, &unit, v, incv, tau, c, ldc, work, 1);
  }
  static void larft(const char* direct, const char* storev, const int64_t* n, const int64_t* k,
                    const S* v, const int64_t* ldv, const S* tau, S* t, const int64_t* ldt,
                    int64_t dl, int64_t sl) {
    orgq::larft<R>(direct, storev, n, k, v, ldv, tau, t, ldt, dl, sl);
  }
  static void larfb(const char* side, const char* trans, const char* direct, const char* storev,
                    const int64_t* m, const int64_t* n, const int64_t* k, const S* v,
                    const int64_t* ldv, const S* t, const int64_t* ldt, S* c, const int64_t* ldc,
                    S* work, const int64_t* ldwork, int64_t l1, int64_t l2, int64_t l3,
                    int64_t l4) {
    orgq::larfb<R>(side, trans, direct, storev, m, n, k, v, ldv, t, ldt, c, ldc, work, ldwork, l1,
                   l2, l3, l4);
  }
};

struct complex_elem {
  using S = float;
  static constexpr int W = 2;
  static constexpr const char* adjoint = "C";
  static void put_size(S* work, int64_t n) {
    work[0] = lwork_to_float(&n);
    work[1] = 0.0f;
  }
  static void set(S* p, S re, S im) {
    p[0] = re;
    p[1] = im;
  }
  static void one_minus(S* p, const S* tau) {
    p[0] = 1.0f - tau[0];
    p[1] = -tau[1];
  }
  static void scal_neg(const int64_t* n, const S* tau, S* x, const int64_t* inc) {
    const S s[2] = {-tau[0], -tau[1]};
    CSCAL(n, s, x, inc);
  }
  static void larf(const char* side, const int64_t* m, const int64_t* n, const S* v,
                   const int64_t* incv, const S* tau, S* c, const int64_t* ldc, S* work) {
    CLARF(side, m, n, v, incv, tau, c, ldc, work);
  }
  // H^H takes the conjugate factor.
  static void larf_iu(const char* side, const int64_t* m, const int64_t* n, const S* v,
                      const int64_t* incv, const S* tau, bool adj, S* c, const int64_t* ldc,
                      S* work) {
    const int64_t unit = 1;
    const S t[2] = {tau[0], adj ? -tau[1] : tau[1]};
    clarf_implicit_unit(side, m, n, &unit, v, incv, t, c, ldc, work, 1);
  }
  static void larft(const char* direct, const char* storev, const int64_t* n, const int64_t* k,
                    const S* v, const int64_t* ldv, const S* tau, S* t, const int64_t* ldt,
                    int64_t dl, int64_t sl) {
    CLARFT(direct, storev, n, k, v, ldv, tau, t, ldt, dl, sl);
  }
  static void larfb(const char* side, const char* trans, const char* direct, const char* storev,
                    const int64_t* m, const int64_t* n, const int64_t* k, const S* v,
                    const int64_t* ldv, const S* t, const int64_t* ldt, S* c, const int64_t* ldc,
                    S* work, const int64_t* ldwork, int64_t l1, int64_t l2, int64_t l3,
                    int64_t l4) {
    CLARFB(side, trans, direct, storev, m, n, k, v, ldv, t, ldt, c, ldc, work, ldwork, l1, l2, l3,
           l4);
  }
};

// Element (i, j), 0-based, of a column-major array of policy elements.
template <class P>
inline typename P::S* at(typename P::S* a, int64_t lda, int64_t i, int64_t j) {
  return a + P::W * (i + j * lda);
}
template <class P>
inline const typename P::S* at(const typename P::S* a, int64_t lda, int64_t i, int64_t j) {
  return a + P::W * (i + j * lda);
}

// ---- forming Q of a QR factorisation -------------------------------------------------------

template <class P>
void org2r(const char* name, const int64_t* m_, const int64_t* n_, const int64_t* k_,
           typename P::S* a, const int64_t* lda, const typename P::S* tau, typename P::S* work,
           int64_t* info) {
  using S = typename P::S;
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
    XERBLA(name, &bad, 6);
    return;
  }
  *info = 0;
  if (n <= 0) return;
  // Columns past the reflectors start as unit vectors.
  for (int64_t j = k; j < n; ++j) {
    for (int64_t l = 0; l < m; ++l) P::set(at<P>(a, ld, l, j), S(0), S(0));
    P::set(at<P>(a, ld, j, j), S(1), S(0));
  }
  const int64_t unit = 1;
  for (int64_t i = k - 1; i >= 0; --i) {
    S* d = at<P>(a, ld, i, i);
    const S* ti = tau + P::W * i;
    if (i + 1 < n) {
      P::set(d, S(1), S(0));
      const int64_t rows = m - i, cols = n - i - 1;
      P::larf("Left", &rows, &cols, d, &unit, ti, at<P>(a, ld, i, i + 1), lda, work);
    }
    if (i + 1 < m) {
      const int64_t len = m - i - 1;
      P::scal_neg(&len, ti, d + P::W, &unit);
    }
    P::one_minus(d, ti);
    for (int64_t l = 0; l < i; ++l) P::set(at<P>(a, ld, l, i), S(0), S(0));
  }
}

template <class P>
void orgqr(const char* name, const char* name2, const int64_t* m_, const int64_t* n_,
           const int64_t* k_, typename P::S* a, const int64_t* lda, const typename P::S* tau,
           typename P::S* work, const int64_t* lwork_, int64_t* info) {
  using S = typename P::S;
  const int64_t m = *m_, n = *n_, k = *k_, ld = *lda, lwork = *lwork_;
  *info = 0;
  const int64_t mn = m < n ? m : n, mx = m > n ? m : n;
  if (mn <= 10 && mx <= 50) {
    if (lwork == -1) {
      P::put_size(work, n);
      return;
    }
    org2r<P>(name2, m_, n_, k_, a, lda, tau, work, info);
    return;
  }
  if (n <= 0) {
    P::put_size(work, 1);
    return;
  }
  int64_t nb = ask(1, name, m, n, k);
  const int64_t lwkopt = nb * n;
  P::put_size(work, lwkopt);
  if (lwork == -1) return;

  work_buffer<S> wb(work, lwork, lwkopt, P::W * sizeof(S));
  S* wk = wb.wk;
  int64_t nbmin = 2, nx = 0;
  if (nb > 1 && nb < k) {
    nx = ask(3, name, m, n, k);
    if (nx < 0) nx = 0;
    if (nx < k && wb.refused) {
      nb = lwork / n;
      const int64_t q = ask(2, name, m, n, k);
      nbmin = q > 2 ? q : 2;
    }
  }
  int64_t ki = 0, kk = 0;
  if (nb >= nbmin && nb < k && nx < k) {
    ki = ((k - nx - 1) / nb) * nb;
    kk = k < ki + nb ? k : ki + nb;
    for (int64_t j = kk; j < n; ++j)
      for (int64_t l = 0; l < kk; ++l) P::set(at<P>(a, ld, l, j), S(0), S(0));
  }
  int64_t iinfo = 0;
  if (kk < n) {
    const int64_t mr = m - kk, nr = n - kk, kr = k - kk;
    org2r<P>(name2, &mr, &nr, &kr, at<P>(a, ld, kk, kk), lda, tau + P::W * kk, wk, &iinfo);
  }
  if (kk > 0) {
    for (int64_t i = ki; i >= 0; i -= nb) {  // 0-based start of the block
      const int64_t ib = nb < k - i ? nb : k - i;
      const int64_t rows = m - i;
      if (i + ib < n) {
        const int64_t cols = n - i - ib;
        P::larft("Forward", "Columnwise", &rows, &ib, at<P>(a, ld, i, i), lda, tau + P::W * i,
                 wk, n_, 7, 10);
        P::larfb("Left", "No transpose", "Forward", "Columnwise", &rows, &cols, &ib,
                 at<P>(a, ld, i, i), lda, wk, n_, at<P>(a, ld, i, i + ib), lda, wk + P::W * ib,
                 n_, 4, 12, 7, 10);
      }
      org2r<P>(name2, &rows, &ib, &ib, at<P>(a, ld, i, i), lda, tau + P::W * i, wk, &iinfo);
      for (int64_t j = i; j < i + ib; ++j)
        for (int64_t l = 0; l < i; ++l) P::set(at<P>(a, ld, l, j), S(0), S(0));
    }
  }
  wb.release();
  P::put_size(work, lwkopt);
}

// ---- applying Q ---------------------------------------------------------------------------

// The checks the blocked and unblocked routines share; `blocked` adds the
// one on LWORK. The positive position of the first failure, 0 when none.
template <class P, bool LQ>
int64_t orm_check(const char* side, const char* trans, int64_t m, int64_t n, int64_t k,
                  int64_t lda, int64_t ldc, bool blocked, int64_t lwork) {
  const bool left = LSAME(side, "L") != 0;
  const int64_t nq = left ? m : n, nw = left ? n : m;
  const int64_t need_lda = LQ ? k : nq;
  if (!left && !LSAME(side, "R")) return 1;
  if (!LSAME(trans, "N") && !LSAME(trans, P::adjoint)) return 2;
  if (m < 0) return 3;
  if (n < 0) return 4;
  if (k < 0 || k > nq) return 5;
  if (lda < (need_lda > 1 ? need_lda : 1)) return 7;
  if (ldc < (m > 1 ? m : 1)) return 10;
  if (blocked && lwork < (nw > 1 ? nw : 1) && lwork != -1) return 12;
  return 0;
}

// True when the reflectors are visited first to last.
template <bool LQ>
bool forward_order(bool left, bool notran) {
  return LQ ? left == notran : left != notran;
}

template <class P, bool LQ>
void orm2(const char* name, const char* side, const char* trans, const int64_t* m_,
          const int64_t* n_, const int64_t* k_, const typename P::S* a, const int64_t* lda,
          const typename P::S* tau, typename P::S* c, const int64_t* ldc, typename P::S* work,
          int64_t* info) {
  const int64_t m = *m_, n = *n_, k = *k_, la = *lda, lc = *ldc;
  const int64_t bad = orm_check<P, LQ>(side, trans, m, n, k, la, lc, false, 0);
  if (bad != 0) {
    *info = -bad;
    XERBLA(name, &bad, 6);
    return;
  }
  *info = 0;
  if (m == 0 || n == 0 || k == 0) return;
  const bool left = LSAME(side, "L") != 0, notran = LSAME(trans, "N") != 0;
  const bool fwd = forward_order<LQ>(left, notran);
  const int64_t inc = LQ ? la : 1;
  for (int64_t s = 0; s < k; ++s) {
    const int64_t i = fwd ? s : k - 1 - s;
    const int64_t mi = left ? m - i : m, ni = left ? n : n - i;
    typename P::S* cb = left ? at<P>(c, lc, i, 0) : at<P>(c, lc, 0, i);
    P::larf_iu(side, &mi, &ni, at<P>(a, la, i, i), &inc, tau + P::W * i, !notran, cb, ldc, work);
  }
}

template <class P, bool LQ>
void orm(const char* name, const char* name2, const char* side, const char* trans,
         const int64_t* m_, const int64_t* n_, const int64_t* k_, const typename P::S* a,
         const int64_t* lda, const typename P::S* tau, typename P::S* c, const int64_t* ldc,
         typename P::S* work, const int64_t* lwork_, int64_t* info) {
  using S = typename P::S;
  const int64_t m = *m_, n = *n_, k = *k_, la = *lda, lc = *ldc, lwork = *lwork_;
  const int64_t bad = orm_check<P, LQ>(side, trans, m, n, k, la, lc, true, lwork);
  if (bad != 0) {
    *info = -bad;
    XERBLA(name, &bad, 6);
    return;
  }
  *info = 0;
  const bool left = LSAME(side, "L") != 0, notran = LSAME(trans, "N") != 0;
  const int64_t nq = left ? m : n, nw = left ? n : m;
  char opts[2];
  fortran_str_concat(opts, side, trans, 2, 1, 1);
  const int64_t nb = ask(1, name, m, n, k, opts, 2);
  const int64_t need = nb * (k + nw);
  const int64_t lwkopt = need > 1 ? need : 1;
  if (lwork == -1) {
    P::put_size(work, lwkopt);
    return;
  }
  if (m == 0 || n == 0 || k == 0) {
    P::put_size(work, 1);
    return;
  }
  P::put_size(work, lwkopt);
  const int64_t q2 = ask(2, name, m, n, k, opts, 2);
  const int64_t nbmin = q2 > 2 ? q2 : 2;
  int64_t iinfo = 0;
  if (nb < nbmin || nb >= k) {
    orm2<P, LQ>(name2, side, trans, m_, n_, k_, a, lda, tau, c, ldc, work, &iinfo);
    P::put_size(work, lwkopt);
    return;
  }
  work_buffer<S> wb(work, lwork, need, P::W * sizeof(S));
  if (wb.refused) {
    orm2<P, LQ>(name2, side, trans, m_, n_, k_, a, lda, tau, c, ldc, work, &iinfo);
    P::put_size(work, lwkopt);
    return;
  }
  S* tarea = wb.wk;
  S* w = wb.wk + P::W * k * nb;
  const char* storev = LQ ? "Rowwise" : "Columnwise";
  const int64_t storev_len = LQ ? 7 : 10;
  for (int64_t i = 0; i < k; i += nb) {
    const int64_t ib = nb < k - i ? nb : k - i, order = nq - i;
    P::larft("Forward", storev, &order, &ib, at<P>(a, la, i, i), lda, tau + P::W * i,
             tarea + P::W * i * nb, &nb, 7, storev_len);
  }
  // An LQ block reflector is applied as its transpose.
  const char* tr = LQ ? (notran ? "T" : "N") : trans;
  const bool fwd = forward_order<LQ>(left, notran);
  const int64_t pw = nw < 256 ? nw : 256;
  const int64_t last = ((k - 1) / nb) * nb;
  for (int64_t s = 0; s < nw; s += pw) {
    const int64_t width = nw - s < pw ? nw - s : pw;
    for (int64_t b = 0; b <= last; b += nb) {
      const int64_t i = fwd ? b : last - b;
      const int64_t ib = nb < k - i ? nb : k - i;
      const int64_t mi = left ? m - i : width, ni = left ? width : n - i;
      S* cb = left ? at<P>(c, lc, i, s) : at<P>(c, lc, s, i);
      P::larfb(side, tr, "Forward", storev, &mi, &ni, &ib, at<P>(a, la, i, i), lda,
               tarea + P::W * i * nb, &nb, cb, ldc, w, &nw, 1, 1, 7, storev_len);
    }
  }
  wb.release();
  P::put_size(work, lwkopt);
}

}  // namespace orgq
}  // namespace qvn
