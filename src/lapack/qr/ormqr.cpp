// DORMQR, SORMQR, DORMLQ, SORMLQ: C := op(Q)*C or C*op(Q) with Q kept as the
// K reflectors of a QR factorisation (Q = H(1)*...*H(K), reflector i in
// column i of A) or of an LQ factorisation (Q = H(K)*...*H(1), reflector i
// in row i of A). DORM2R, SORM2R, DORML2, SORML2: the same one reflector at a
// time, the unit element of each reflector implied, so A is never written.
//
// Arguments (by address): SIDE ("L" or "R"), TRANS ("N" or "T"), M, N, K, A,
// LDA, TAU (K scalars), C (M by N, leading dimension LDC), LDC, WORK, LWORK
// (blocked only; -1: workspace query), INFO, then the lengths of SIDE and
// TRANS (not read).
// INFO: 0, or minus the position of the first bad argument, checked in the
// order SIDE, TRANS, M, N, K, LDA, LDC, LWORK and reported through XERBLA;
// nothing is then touched.
//
// Blocked road: the triangular factors of all blocks are formed first, into
// the head of the workspace, then the blocks are applied to C in panels of
// at most 256 columns (left) or rows (right), so each panel stays in cache
// while every block passes over it. The block size is never cut to fit the
// caller's workspace: a short LWORK takes a work buffer, and without one
// the unblocked routine runs. WORK(1) receives max(1, NB*(K + NW)).
#include <cstring>

#include "entry/diag.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/org_orm_common.h"
#include "lapack/qr/qr_real.h"
#include "runtime/core.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

template <class T, bool LQ>
struct orm_names;
template <>
struct orm_names<double, false> {
  static constexpr const char* blocked = "DORMQR";
  static constexpr const char* unblocked = "DORM2R";
};
template <>
struct orm_names<double, true> {
  static constexpr const char* blocked = "DORMLQ";
  static constexpr const char* unblocked = "DORML2";
};
template <>
struct orm_names<float, false> {
  static constexpr const char* blocked = "SORMQR";
  static constexpr const char* unblocked = "SORM2R";
};
template <>
struct orm_names<float, true> {
  static constexpr const char* blocked = "SORMLQ";
  static constexpr const char* unblocked = "SORML2";
};

template <class T>
void larf_iu(const char* side, const int64_t* m, const int64_t* n, const int64_t* iu,
             const T* v, const int64_t* incv, const T* tau, T* c, const int64_t* ldc, T* work) {
  if constexpr (sizeof(T) == 8)
    dlarf_implicit_unit(side, m, n, iu, v, incv, tau, c, ldc, work, 1);
  else
    slarf_implicit_unit(side, m, n, iu, v, incv, tau, c, ldc, work, 1);
}

// The checks both routines share; `blocked` adds the one on LWORK. Returns
// the positive position of the first failure, 0 when all pass.
template <bool LQ>
int64_t check(const char* side, const char* trans, int64_t m, int64_t n, int64_t k, int64_t lda,
              int64_t ldc, bool blocked, int64_t lwork) {
  const bool left = LSAME(side, "L") != 0;
  const int64_t nq = left ? m : n, nw = left ? n : m;
  const int64_t need_lda = LQ ? k : nq;
  if (!left && !LSAME(side, "R")) return 1;
  if (!LSAME(trans, "N") && !LSAME(trans, "T")) return 2;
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

template <class T, bool LQ>
void orm2(const char* side, const char* trans, const int64_t* m_, const int64_t* n_,
          const int64_t* k_, const T* a, const int64_t* lda, const T* tau, T* c,
          const int64_t* ldc, T* work, int64_t* info) {
  const int64_t m = *m_, n = *n_, k = *k_, la = *lda, lc = *ldc;
  const int64_t bad = check<LQ>(side, trans, m, n, k, la, lc, false, 0);
  if (bad != 0) {
    *info = -bad;
    XERBLA(orm_names<T, LQ>::unblocked, &bad, 6);
    return;
  }
  *info = 0;
  if (m == 0 || n == 0 || k == 0) return;
  const bool left = LSAME(side, "L") != 0, notran = LSAME(trans, "N") != 0;
  const bool fwd = forward_order<LQ>(left, notran);
  const int64_t unit = 1, inc = LQ ? la : 1;
  for (int64_t s = 0; s < k; ++s) {
    const int64_t i = fwd ? s : k - 1 - s;
    const int64_t mi = left ? m - i : m, ni = left ? n : n - i;
    T* cb = left ? c + i : c + i * lc;
    larf_iu<T>(side, &mi, &ni, &unit, a + i + i * la, &inc, &tau[i], cb, ldc, work);
  }
}

template <class T, bool LQ>
void orm(const char* side, const char* trans, const int64_t* m_, const int64_t* n_,
         const int64_t* k_, const T* a, const int64_t* lda, const T* tau, T* c,
         const int64_t* ldc, T* work, const int64_t* lwork_, int64_t* info) {
  using P = qr::real_prec<T>;
  const char* name = orm_names<T, LQ>::blocked;
  const int64_t m = *m_, n = *n_, k = *k_, la = *lda, lc = *ldc, lwork = *lwork_;
  const int64_t bad = check<LQ>(side, trans, m, n, k, la, lc, true, lwork);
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
  const int64_t nb = orgq::ask(1, name, m, n, k, opts, 2);
  int64_t need = nb * (k + nw);
  const int64_t lwkopt = need > 1 ? need : 1;
  if (lwork == -1) {
    work[0] = P::lwork(&lwkopt);
    return;
  }
  if (m == 0 || n == 0 || k == 0) {
    const int64_t one = 1;
    work[0] = P::lwork(&one);
    return;
  }
  work[0] = P::lwork(&lwkopt);
  const int64_t q2 = orgq::ask(2, name, m, n, k, opts, 2);
  const int64_t nbmin = q2 > 2 ? q2 : 2;
  int64_t iinfo = 0;
  if (nb < nbmin || nb >= k) {
    orm2<T, LQ>(side, trans, m_, n_, k_, a, lda, tau, c, ldc, work, &iinfo);
    work[0] = P::lwork(&lwkopt);
    return;
  }
  orgq::work_buffer<T> wb(work, lwork, need);
  if (wb.refused) {
    orm2<T, LQ>(side, trans, m_, n_, k_, a, lda, tau, c, ldc, work, &iinfo);
    work[0] = P::lwork(&lwkopt);
    return;
  }
  T* tarea = wb.wk;
  T* w = wb.wk + k * nb;
  const char* storev = LQ ? "Rowwise" : "Columnwise";
  const int64_t storev_len = LQ ? 7 : 10;
  for (int64_t i = 0; i < k; i += nb) {
    const int64_t ib = nb < k - i ? nb : k - i, order = nq - i;
    orgq::larft<T>("Forward", storev, &order, &ib, a + i + i * la, lda, tau + i, tarea + i * nb,
                   &nb, 7, storev_len);
  }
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
      T* cb = left ? c + i + s * lc : c + s + i * lc;
      orgq::larfb<T>(side, tr, "Forward", storev, &mi, &ni, &ib, a + i + i * la, lda,
                     tarea + i * nb, &nb, cb, ldc, w, &nw, 1, 1, 7, storev_len);
    }
  }
  wb.release();
  work[0] = P::lwork(&lwkopt);
}

}  // namespace

#define QVN_ORM_DEFS(blocked, unblocked, T, LQ)                                               \
  void blocked(const char* side, const char* trans, const int64_t* m, const int64_t* n,       \
               const int64_t* k, const T* a, const int64_t* lda, const T* tau, T* c,          \
               const int64_t* ldc, T* work, const int64_t* lwork, int64_t* info, int64_t,     \
               int64_t) {                                                                     \
    orm<T, LQ>(side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info);                 \
  }                                                                                           \
  void unblocked(const char* side, const char* trans, const int64_t* m, const int64_t* n,     \
                 const int64_t* k, const T* a, const int64_t* lda, const T* tau, T* c,        \
                 const int64_t* ldc, T* work, int64_t* info, int64_t, int64_t) {              \
    orm2<T, LQ>(side, trans, m, n, k, a, lda, tau, c, ldc, work, info);                       \
  }
QVN_ORM_DEFS(DORMQR, DORM2R, double, false)
QVN_ORM_DEFS(DORMLQ, DORML2, double, true)
QVN_ORM_DEFS(SORMQR, SORM2R, float, false)
QVN_ORM_DEFS(SORMLQ, SORML2, float, true)
#undef QVN_ORM_DEFS

}  // namespace qvn
