// The paths of DGESVD / SGESVD for M >= N (see gesvd.cpp for the frame).
//
// Path 10 (M below the crossover) reduces A itself to upper bidiagonal form.
// Paths 1 to 9 (one per pair of job letters) first factor A = Q*R, work on
// the N by N triangle R and bring Q back at the end: paths 1 to 6 through
// the QR wrappers that may take the tall-skinny factorisation and keep its
// factor data per thread; paths 4 to 6 apply Q to [left vectors of R; 0]
// instead of forming Q. Each path but 1 and 10 has a fast branch (work
// copies of R in WORK, LDA as their leading dimension when the workspace
// allows) and a compact one for a workspace below the fast threshold.
//
// Positions in WORK are 1-based; every work length passed is LWORK - p + 1
// for a work area starting at WORK(p). Only DBDSQR writes INFO.
#include <algorithm>

#include "lapack/svd/gesvd_impl.h"

namespace qvn {
namespace gesvd {
namespace {

template <class T>
struct tall {
  using P = prec<T>;
  state<T>& st;
  const int64_t m, n, lda, ldu, ldvt, lwork;
  T* const a;
  T* const s;
  T* const u;
  T* const vt;
  T* const dum;

  explicit tall(state<T>& s_)
      : st(s_), m(s_.m), n(s_.n), lda(s_.lda), ldu(s_.ldu), ldvt(s_.ldvt), lwork(s_.lwork),
        a(s_.a), s(s_.s), u(s_.u), vt(s_.vt), dum(s_.dummy) {}

  T* w(int64_t p) { return st.w(p); }
  int64_t rest(int64_t p) const { return lwork - p + 1; }
  bool two_stage_fits(int64_t p) const {
    return st.two_stage && !st.scaled && st.ws2 <= rest(p);
  }
  void bdsqr(int64_t ncvt, int64_t nru, T* e, T* v, int64_t ldv, T* x, int64_t ldx, T* work) {
    P::bdsqr("U", n, ncvt, nru, 0, s, e, v, ldv, x, ldx, dum, 1, work, st.info);
  }
  // Zero the strictly lower triangle of an N by N matrix.
  void zero_below(T* x, int64_t ld) {
    if (n > 1) P::zero_part("L", n - 1, n - 1, at(x, ld, 2, 1), ld);
  }

  // ---- path 10: direct reduction ---------------------------------------------------------
  void path10() {
    st.ie = 1;
    const int64_t itauq = n + 1, itaup = 2 * n + 1, iwork = 3 * n + 1;
    if (two_stage_fits(iwork)) {
      P::bidiag2(st.jobu, st.jobvt, m, n, st.kd, a, lda, s, w(1), w(itauq), w(itaup), u, ldu, vt,
                 ldvt, w(iwork), rest(iwork));
      if (st.wntua && st.wntva) {
        P::bdsqr("U", n, n, m, 0, s, w(1), vt, ldvt, u, ldu, a, lda, w(iwork), st.info);
        return;
      }
    } else {
      P::gebrd(m, n, a, lda, s, w(1), w(itauq), w(itaup), w(iwork), rest(iwork));
    }
    if (st.wntuas) {
      P::lacpy("L", m, n, a, lda, u, ldu);
      P::orgbr("Q", m, st.wntus ? n : m, n, u, ldu, w(itauq), w(iwork), rest(iwork));
    }
    if (st.wntvas) {
      P::lacpy("U", n, n, a, lda, vt, ldvt);
      P::orgbr("P", n, n, n, vt, ldvt, w(itaup), w(iwork), rest(iwork));
    }
    if (st.wntuo) P::orgbr("Q", m, n, n, a, lda, w(itauq), w(iwork), rest(iwork));
    if (st.wntvo) P::orgbr("P", n, n, n, a, lda, w(itaup), w(iwork), rest(iwork));
    const int64_t nru = st.wntun ? 0 : m;
    const int64_t ncvt = st.wntvn ? 0 : n;
    if (!st.wntuo && !st.wntvo)
      bdsqr(ncvt, nru, w(1), vt, ldvt, u, ldu, w(n + 1));
    else if (st.wntvo)
      bdsqr(ncvt, nru, w(1), a, lda, u, ldu, w(n + 1));
    else
      bdsqr(ncvt, nru, w(1), vt, ldvt, a, lda, w(n + 1));
  }

  // ---- path 1: no left vectors ------------------------------------------------------------
  void path1() {
    P::geqr_tls(m, n, a, lda, w(1), w(n + 1), rest(n + 1), 1, st.tsqr ? 1 : 0);
    zero_below(a, lda);
    st.ie = 1;
    const int64_t itauq = n + 1, itaup = 2 * n + 1, iwork = 3 * n + 1;
    if (two_stage_fits(iwork))
      P::bidiag2("N", "N", n, n, st.kd, a, lda, s, w(1), w(itauq), w(itaup), u, ldu, vt, ldvt,
                 w(iwork), rest(iwork));
    else
      P::gebrd(n, n, a, lda, s, w(1), w(itauq), w(itaup), w(iwork), rest(iwork));
    int64_t ncvt = 0;
    if (!st.wntvn) {
      P::orgbr("P", n, n, n, a, lda, w(itaup), w(iwork), rest(iwork));
      ncvt = n;
    }
    bdsqr(ncvt, 0, w(1), a, lda, dum, 1, w(n + 1));
    if (st.wntvas) P::lacpy("F", n, n, a, lda, vt, ldvt);
  }

  // ---- paths 2 and 3: left vectors overwrite A ---------------------------------------------
  void paths2and3() {
    const bool p3 = st.wntvas;
    if (lwork >= n * n + std::max(4 * n, 5 * n)) {
      const int64_t wp = std::max(st.wrkbl, lda * n + n);
      int64_t r = 0, c = 0;
      if (lwork >= wp + lda * n) {
        r = c = lda;
      } else if (lwork >= wp + n * n) {
        c = lda;
        r = n;
      } else {
        r = n;
        c = (lwork - n * n - n) / n;
      }
      const int64_t t = 1 + r * n;
      P::geqr_tls(m, n, a, lda, w(t), w(t + n), rest(t + n), 0, st.tsqr ? 1 : 0);
      if (!p3) {
        P::lacpy("U", n, n, a, lda, w(1), r);
        P::zero_part("L", n - 1, n - 1, w(2), r);
      } else {
        P::lacpy("U", n, n, a, lda, vt, ldvt);
        zero_below(vt, ldvt);
      }
      P::orgqr_tls(m, n, n, a, lda, w(t), w(t + n), rest(t + n));
      st.ie = t;
      const int64_t ie = t, itauq = ie + n, itaup = ie + 2 * n, iwork = ie + 3 * n;
      if (!p3) {
        P::gebrd(n, n, w(1), r, s, w(ie), w(itauq), w(itaup), w(iwork), rest(iwork));
        P::orgbr("Q", n, n, n, w(1), r, w(itauq), w(iwork), rest(iwork));
        bdsqr(0, n, w(ie), dum, 1, w(1), r, w(ie + n));
      } else {
        P::gebrd(n, n, vt, ldvt, s, w(ie), w(itauq), w(itaup), w(iwork), rest(iwork));
        P::lacpy("L", n, n, vt, ldvt, w(1), r);
        P::orgbr("Q", n, n, n, w(1), r, w(itauq), w(iwork), rest(iwork));
        P::orgbr("P", n, n, n, vt, ldvt, w(itaup), w(iwork), rest(iwork));
        bdsqr(n, n, w(ie), vt, ldvt, w(1), r, w(ie + n));
      }
      // A := A * (left vectors of R), c rows at a time through WORK(ie + N).
      const int64_t iz = ie + n;
      for (int64_t i = 1; i <= m; i += c) {
        const int64_t h = std::min(m - i + 1, c);
        P::gemm(h, n, n, at(a, lda, i, 1), lda, w(1), r, w(iz), c);
        P::lacpy("F", h, n, w(iz), c, at(a, lda, i, 1), lda);
      }
      return;
    }
    st.ie = 1;
    const int64_t itauq = n + 1, itaup = 2 * n + 1, iwork = 3 * n + 1;
    if (!p3) {
      P::gebrd(m, n, a, lda, s, w(1), w(itauq), w(itaup), w(iwork), rest(iwork));
      P::orgbr("Q", m, n, n, a, lda, w(itauq), w(iwork), rest(iwork));
      bdsqr(0, m, w(1), dum, 1, a, lda, w(n + 1));
      return;
    }
    P::geqrf(m, n, a, lda, w(1), w(n + 1), rest(n + 1));
    P::lacpy("U", n, n, a, lda, vt, ldvt);
    zero_below(vt, ldvt);
    P::orgqr(m, n, n, a, lda, w(1), w(n + 1), rest(n + 1));
    P::gebrd(n, n, vt, ldvt, s, w(1), w(itauq), w(itaup), w(iwork), rest(iwork));
    P::ormbr("Q", "R", "N", m, n, n, vt, ldvt, w(itauq), a, lda, w(iwork), rest(iwork));
    P::orgbr("P", n, n, n, vt, ldvt, w(itaup), w(iwork), rest(iwork));
    bdsqr(n, m, w(1), vt, ldvt, a, lda, w(n + 1));
  }

  // Leading dimensions of the fast-branch copies X and Y (Y only when two);
  // extra: what the branch keeps in WORK beyond the block workspace.
  void copy_dims(bool two, int64_t extra, int64_t* x, int64_t* y) {
    const int64_t w = st.wrkbl + extra;
    if (!two) {
      *x = lwork >= w + lda * n ? lda : n;
      *y = 0;
    } else if (lwork >= w + 2 * lda * n) {
      *x = *y = lda;
    } else if (lwork >= w + (lda + n) * n) {
      *x = lda;
      *y = n;
    } else {
      *x = *y = n;
    }
  }

  // Compact branches of paths 4 to 9: Q formed in U by the plain QR, the
  // triangle reduced in B (VT when the right vectors go there, else A).
  void compact_4to9(bool all_q) {
    P::geqrf(m, n, a, lda, w(1), w(n + 1), rest(n + 1));
    P::lacpy("L", m, n, a, lda, u, ldu);
    P::orgqr(m, all_q ? m : n, n, u, ldu, w(1), w(n + 1), rest(n + 1));
    st.ie = 1;
    const int64_t itauq = n + 1, itaup = 2 * n + 1, iwork = 3 * n + 1;
    T* b = a;
    int64_t ldb = lda;
    if (st.wntvas) {
      b = vt;
      ldb = ldvt;
      P::lacpy("U", n, n, a, lda, vt, ldvt);
    }
    zero_below(b, ldb);
    P::gebrd(n, n, b, ldb, s, w(1), w(itauq), w(itaup), w(iwork), rest(iwork));
    P::ormbr("Q", "R", "N", m, n, n, b, ldb, w(itauq), u, ldu, w(iwork), rest(iwork));
    if (st.wntvn) {
      bdsqr(0, m, w(1), dum, 1, u, ldu, w(n + 1));
      return;
    }
    P::orgbr("P", n, n, n, b, ldb, w(itaup), w(iwork), rest(iwork));
    bdsqr(n, m, w(1), b, ldb, u, ldu, w(n + 1));
  }

  // The reduction of X and the vectors of the N by N problem, shared by the
  // fast branches of paths 4 to 9; ie is where the superdiagonal goes.
  void small_svd(int64_t ie, T* x, int64_t ldx, T* y, int64_t ldy) {
    const int64_t itauq = ie + n, itaup = ie + 2 * n, iwork = ie + 3 * n;
    P::gebrd(n, n, x, ldx, s, w(ie), w(itauq), w(itaup), w(iwork), rest(iwork));
    if (st.wntvn) {
      P::orgbr("Q", n, n, n, x, ldx, w(itauq), w(iwork), rest(iwork));
      bdsqr(0, n, w(ie), dum, 1, x, ldx, w(ie + n));
      return;
    }
    // Right vectors in Y (path 5, 8) or VT (paths 6, 9).
    T* v = st.wntvo ? y : vt;
    const int64_t ldv = st.wntvo ? ldy : ldvt;
    P::lacpy("U", n, n, x, ldx, v, ldv);
    P::orgbr("Q", n, n, n, x, ldx, w(itauq), w(iwork), rest(iwork));
    P::orgbr("P", n, n, n, v, ldv, w(itaup), w(iwork), rest(iwork));
    bdsqr(n, n, w(ie), v, ldv, x, ldx, w(ie + n));
  }

  // ---- paths 4 to 6: the first N left vectors into U ----------------------------------------
  void paths4to6() {
    const bool two = st.wntvo;
    // The fast branch keeps the N reflector scalars until Q is applied, so
    // DBDSQR's 4N elements start N further on than in the other paths: the
    // threshold and the choice of LDA for the copies count them.
    const int64_t fast = (two ? 2 : 1) * n * n + n + 5 * n;
    if (lwork < fast) {
      compact_4to9(false);
      return;
    }
    int64_t x = 0, y = 0;
    copy_dims(two, n, &x, &y);
    const int64_t t = 1 + x * n + y * n;
    T* xm = w(1);
    T* ym = w(1 + x * n);
    P::geqr_tls(m, n, a, lda, w(t), w(t + n), rest(t + n), 0, st.tsqr ? 1 : 0);
    P::lacpy("U", n, n, a, lda, xm, x);
    P::zero_part("L", n - 1, n - 1, at(xm, x, 2, 1), x);
    st.ie = t + n;
    small_svd(st.ie, xm, x, ym, y);
    P::lacpy("F", n, n, xm, x, u, ldu);
    P::zero_part("F", m - n, n, at(u, ldu, n + 1, 1), ldu);
    const int64_t iw = st.ie + n;
    P::gemqr_tls(m, n, n, a, lda, w(t), u, ldu, w(iw), rest(iw));
    if (two) P::lacpy("F", n, n, ym, y, a, lda);
  }

  // ---- paths 7 to 9: all M columns of Q into U ---------------------------------------------
  void paths7to9() {
    const bool two = st.wntvo;
    const int64_t fast = (two ? 2 : 1) * n * n + std::max({m + n, 4 * n, 5 * n});
    if (lwork < fast) {
      compact_4to9(true);
      return;
    }
    int64_t x = 0, y = 0;
    copy_dims(two, 0, &x, &y);
    const int64_t t = 1 + x * n + y * n;
    T* xm = w(1);
    T* ym = w(1 + x * n);
    P::geqr_tls(m, n, a, lda, w(t), w(t + n), rest(t + n), 0, 0);
    P::lacpy("L", m, n, a, lda, u, ldu);
    if (st.wntvn) {
      P::lacpy("U", n, n, a, lda, xm, x);
      P::zero_part("L", n - 1, n - 1, at(xm, x, 2, 1), x);
      P::orgqr_tls(m, m, n, u, ldu, w(t), w(t + n), rest(t + n));
    } else {
      P::orgqr_tls(m, m, n, u, ldu, w(t), w(t + n), rest(t + n));
      P::lacpy("U", n, n, a, lda, xm, x);
      P::zero_part("L", n - 1, n - 1, at(xm, x, 2, 1), x);
    }
    st.ie = t;
    small_svd(st.ie, xm, x, ym, y);
    P::gemm(m, n, n, u, ldu, xm, x, a, lda);
    P::lacpy("F", m, n, a, lda, u, ldu);
    if (two) P::lacpy("F", n, n, ym, y, a, lda);
  }

  void run() {
    if (m < st.crossover)
      path10();
    else if (st.wntun)
      path1();
    else if (st.wntuo)
      paths2and3();
    else if (st.wntus)
      paths4to6();
    else
      paths7to9();
  }
};

}  // namespace

template <class T>
void tall_paths(state<T>& st) {
  tall<T>(st).run();
}

template void tall_paths<double>(state<double>&);
template void tall_paths<float>(state<float>&);

}  // namespace gesvd
}  // namespace qvn
