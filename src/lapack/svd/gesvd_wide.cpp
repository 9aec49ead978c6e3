// The paths of DGESVD / SGESVD for M < N (see gesvd.cpp for the frame), the
// mirror images of the tall paths with an LQ factorisation A = L*Q.
//
// Path 10t (N below the crossover) reduces A itself to lower bidiagonal
// form. Paths 1t to 9t (one per pair of job letters) factor A = L*Q, work on
// the M by M triangle L and bring Q back at the end, forming it explicitly.
// Each path but 1t and 10t has a fast branch (work copies of L in WORK, LDA
// as their leading dimension when the workspace allows) and a compact one.
//
// Positions in WORK are 1-based; every work length passed is LWORK - p + 1
// for a work area starting at WORK(p). Only DBDSQR writes INFO.
#include <algorithm>

#include "lapack/svd/gesvd_impl.h"

namespace qvn {
namespace gesvd {
namespace {

template <class T>
struct wide {
  using P = prec<T>;
  state<T>& st;
  const int64_t m, n, lda, ldu, ldvt, lwork;
  T* const a;
  T* const s;
  T* const u;
  T* const vt;
  T* const dum;

  explicit wide(state<T>& s_)
      : st(s_), m(s_.m), n(s_.n), lda(s_.lda), ldu(s_.ldu), ldvt(s_.ldvt), lwork(s_.lwork),
        a(s_.a), s(s_.s), u(s_.u), vt(s_.vt), dum(s_.dummy) {}

  T* w(int64_t p) { return st.w(p); }
  int64_t rest(int64_t p) const { return lwork - p + 1; }
  bool two_stage_fits(int64_t p) const {
    return st.two_stage && !st.scaled && st.ws2 <= rest(p);
  }
  void bdsqr(int64_t ncvt, int64_t nru, T* e, T* v, int64_t ldv, T* x, int64_t ldx, T* work) {
    P::bdsqr("U", m, ncvt, nru, 0, s, e, v, ldv, x, ldx, dum, 1, work, st.info);
  }
  // Zero the strictly upper triangle of an M by M matrix.
  void zero_above(T* x, int64_t ld) { P::zero_part("U", m - 1, m - 1, at(x, ld, 1, 2), ld); }

  // ---- path 10t: direct reduction --------------------------------------------------------
  void path10t() {
    st.ie = 1;
    const int64_t itauq = m + 1, itaup = 2 * m + 1, iwork = 3 * m + 1;
    if (two_stage_fits(iwork)) {
      P::bidiag2(st.jobu, st.jobvt, m, n, st.kd, a, lda, s, w(1), w(itauq), w(itaup), u, ldu, vt,
                 ldvt, w(iwork), rest(iwork));
      if (st.wntua && st.wntva) {
        P::bdsqr("L", m, n, m, 0, s, w(1), vt, ldvt, u, ldu, vt, ldvt, w(iwork), st.info);
        return;
      }
    } else {
      P::gebrd(m, n, a, lda, s, w(1), w(itauq), w(itaup), w(iwork), rest(iwork));
    }
    if (st.wntuas) {
      P::lacpy("L", m, m, a, lda, u, ldu);
      P::orgbr("Q", m, m, n, u, ldu, w(itauq), w(iwork), rest(iwork));
    }
    if (st.wntvas) {
      P::lacpy("U", m, n, a, lda, vt, ldvt);
      P::orgbr("P", st.wntva ? n : m, n, m, vt, ldvt, w(itaup), w(iwork), rest(iwork));
    }
    if (st.wntuo) P::orgbr("Q", m, m, n, a, lda, w(itauq), w(iwork), rest(iwork));
    if (st.wntvo) P::orgbr("P", m, n, m, a, lda, w(itaup), w(iwork), rest(iwork));
    const int64_t nru = st.wntun ? 0 : m;
    const int64_t ncvt = st.wntvn ? 0 : n;
    T* v = vt;
    int64_t ldv = ldvt;
    T* x = u;
    int64_t ldx = ldu;
    if (st.wntvo) {
      v = a;
      ldv = lda;
    } else if (st.wntuo) {
      x = a;
      ldx = lda;
    }
    P::bdsqr("L", m, ncvt, nru, 0, s, w(1), v, ldv, x, ldx, dum, 1, w(m + 1), st.info);
  }

  // ---- path 1t: no right vectors ----------------------------------------------------------
  void path1t() {
    P::gelqf(m, n, a, lda, w(1), w(m + 1), rest(m + 1));
    zero_above(a, lda);
    st.ie = 1;
    const int64_t itauq = m + 1, itaup = 2 * m + 1, iwork = 3 * m + 1;
    if (two_stage_fits(iwork))
      P::bidiag2("N", "N", m, m, st.kd, a, lda, s, w(1), w(itauq), w(itaup), u, ldu, vt, ldvt,
                 w(iwork), rest(iwork));
    else
      P::gebrd(m, m, a, lda, s, w(1), w(itauq), w(itaup), w(iwork), rest(iwork));
    int64_t nru = 0;
    if (!st.wntun) {
      P::orgbr("Q", m, m, m, a, lda, w(itauq), w(iwork), rest(iwork));
      nru = m;
    }
    bdsqr(0, nru, w(1), dum, 1, a, lda, w(m + 1));
    if (st.wntuas) P::lacpy("F", m, m, a, lda, u, ldu);
  }

  // ---- paths 2t and 3t: right vectors overwrite A ----------------------------------------
  void paths2tand3t() {
    const bool p3 = st.wntuas;
    if (lwork >= m * m + std::max(4 * m, 5 * m)) {
      const int64_t wp = std::max(st.wrkbl, lda * n + m);
      int64_t y = 0, z = 0, k = 0;
      if (lwork >= wp + lda * m) {
        z = y = lda;
        k = n;
      } else if (lwork >= wp + m * m) {
        z = lda;
        k = n;
        y = m;
      } else {
        z = y = m;
        k = (lwork - m * m - m) / m;
      }
      const int64_t t = 1 + y * m;
      P::gelqf(m, n, a, lda, w(t), w(t + m), rest(t + m));
      if (!p3) {
        P::lacpy("L", m, m, a, lda, w(1), y);
        zero_above(w(1), y);
      } else {
        P::lacpy("L", m, m, a, lda, u, ldu);
        zero_above(u, ldu);
      }
      P::orglq(m, n, m, a, lda, w(t), w(t + m), rest(t + m));
      st.ie = t;
      const int64_t ie = t, itauq = ie + m, itaup = ie + 2 * m, iwork = ie + 3 * m;
      if (!p3) {
        P::gebrd(m, m, w(1), y, s, w(ie), w(itauq), w(itaup), w(iwork), rest(iwork));
        P::orgbr("P", m, m, m, w(1), y, w(itaup), w(iwork), rest(iwork));
        bdsqr(m, 0, w(ie), w(1), y, dum, 1, w(ie + m));
      } else {
        P::gebrd(m, m, u, ldu, s, w(ie), w(itauq), w(itaup), w(iwork), rest(iwork));
        P::lacpy("U", m, m, u, ldu, w(1), y);
        P::orgbr("P", m, m, m, w(1), y, w(itaup), w(iwork), rest(iwork));
        P::orgbr("Q", m, m, m, u, ldu, w(itauq), w(iwork), rest(iwork));
        bdsqr(m, m, w(ie), w(1), y, u, ldu, w(ie + m));
      }
      // A := (right vectors of L) * A, k columns at a time through WORK(t + M).
      const int64_t iz = t + m;
      for (int64_t j = 1; j <= n; j += k) {
        const int64_t h = std::min(n - j + 1, k);
        P::gemm(m, h, m, w(1), y, at(a, lda, 1, j), lda, w(iz), z);
        P::lacpy("F", m, h, w(iz), z, at(a, lda, 1, j), lda);
      }
      return;
    }
    const int64_t itauq = m + 1, itaup = 2 * m + 1, iwork = 3 * m + 1;
    if (!p3) {
      st.ie = 1;
      P::gebrd(m, n, a, lda, s, w(1), w(itauq), w(itaup), w(iwork), rest(iwork));
      P::orgbr("P", m, n, m, a, lda, w(itaup), w(iwork), rest(iwork));
      P::bdsqr("L", m, n, 0, 0, s, w(1), a, lda, dum, 1, dum, 1, w(m + 1), st.info);
      return;
    }
    P::gelqf(m, n, a, lda, w(1), w(m + 1), rest(m + 1));
    P::lacpy("L", m, m, a, lda, u, ldu);
    zero_above(u, ldu);
    P::orglq(m, n, m, a, lda, w(1), w(m + 1), rest(m + 1));
    st.ie = 1;
    P::gebrd(m, m, u, ldu, s, w(1), w(itauq), w(itaup), w(iwork), rest(iwork));
    P::ormbr("P", "L", "T", m, n, m, u, ldu, w(itaup), a, lda, w(iwork), rest(iwork));
    P::orgbr("Q", m, m, m, u, ldu, w(itauq), w(iwork), rest(iwork));
    bdsqr(n, m, w(1), a, lda, u, ldu, w(m + 1));
  }

  void copy_dims(bool two, int64_t* x, int64_t* y) {
    if (!two) {
      *x = lwork >= st.wrkbl + lda * m ? lda : m;
      *y = 0;
    } else if (lwork >= st.wrkbl + 2 * m * lda) {
      *x = *y = lda;
    } else if (lwork >= st.wrkbl + (lda + m) * m) {
      *x = lda;
      *y = m;
    } else {
      *x = *y = m;
    }
  }

  // Compact branches of paths 4t to 9t: Q formed in VT by the plain LQ, the
  // triangle reduced in B (U when the left vectors go there, else A).
  void compact_4to9(bool all_q) {
    P::gelqf(m, n, a, lda, w(1), w(m + 1), rest(m + 1));
    P::lacpy("U", m, n, a, lda, vt, ldvt);
    P::orglq(all_q ? n : m, n, m, vt, ldvt, w(1), w(m + 1), rest(m + 1));
    st.ie = 1;
    const int64_t itauq = m + 1, itaup = 2 * m + 1, iwork = 3 * m + 1;
    T* b = a;
    int64_t ldb = lda;
    if (st.wntuas) {
      b = u;
      ldb = ldu;
      P::lacpy("L", m, m, a, lda, u, ldu);
    }
    zero_above(b, ldb);
    P::gebrd(m, m, b, ldb, s, w(1), w(itauq), w(itaup), w(iwork), rest(iwork));
    P::ormbr("P", "L", "T", m, n, m, b, ldb, w(itaup), vt, ldvt, w(iwork), rest(iwork));
    if (st.wntun) {
      bdsqr(n, 0, w(1), vt, ldvt, dum, 1, w(m + 1));
      return;
    }
    P::orgbr("Q", m, m, m, b, ldb, w(itauq), w(iwork), rest(iwork));
    bdsqr(n, m, w(1), vt, ldvt, b, ldb, w(m + 1));
  }

  // The reduction of X and the vectors of the M by M problem, shared by the
  // fast branches of paths 4t to 9t.
  void small_svd(int64_t ie, T* x, int64_t ldx, T* y, int64_t ldy) {
    const int64_t itauq = ie + m, itaup = ie + 2 * m, iwork = ie + 3 * m;
    P::gebrd(m, m, x, ldx, s, w(ie), w(itauq), w(itaup), w(iwork), rest(iwork));
    if (st.wntun) {
      P::orgbr("P", m, m, m, x, ldx, w(itaup), w(iwork), rest(iwork));
      bdsqr(m, 0, w(ie), x, ldx, dum, 1, w(ie + m));
      return;
    }
    // Left vectors in Y (paths 5t, 8t) or U (paths 6t, 9t).
    T* l = st.wntuo ? y : u;
    const int64_t ldl = st.wntuo ? ldy : ldu;
    P::lacpy("L", m, m, x, ldx, l, ldl);
    P::orgbr("P", m, m, m, x, ldx, w(itaup), w(iwork), rest(iwork));
    P::orgbr("Q", m, m, m, l, ldl, w(itauq), w(iwork), rest(iwork));
    bdsqr(m, m, w(ie), x, ldx, l, ldl, w(ie + m));
  }

  // ---- paths 4t to 6t: the first M right vectors into VT ---------------------------------
  void paths4tto6t() {
    const bool two = st.wntuo;
    if (lwork < (two ? 2 : 1) * m * m + 5 * m) {
      compact_4to9(false);
      return;
    }
    int64_t x = 0, y = 0;
    copy_dims(two, &x, &y);
    const int64_t t = 1 + x * m + y * m;
    T* xm = w(1);
    T* ym = w(1 + x * m);
    P::gelqf(m, n, a, lda, w(t), w(t + m), rest(t + m));
    P::lacpy("L", m, m, a, lda, xm, x);
    zero_above(xm, x);
    P::orglq(m, n, m, a, lda, w(t), w(t + m), rest(t + m));
    st.ie = t;
    small_svd(t, xm, x, ym, y);
    P::gemm(m, n, m, xm, x, a, lda, vt, ldvt);
    if (two) P::lacpy("F", m, m, ym, y, a, lda);
  }

  // ---- paths 7t to 9t: all N rows of Q into VT -------------------------------------------
  void paths7tto9t() {
    const bool two = st.wntuo;
    if (lwork < (two ? 2 : 1) * m * m + std::max({n + m, 4 * m, 5 * m})) {
      compact_4to9(true);
      return;
    }
    int64_t x = 0, y = 0;
    copy_dims(two, &x, &y);
    const int64_t t = 1 + x * m + y * m;
    T* xm = w(1);
    T* ym = w(1 + x * m);
    P::gelqf(m, n, a, lda, w(t), w(t + m), rest(t + m));
    P::lacpy("U", m, n, a, lda, vt, ldvt);
    if (st.wntun) {
      P::lacpy("L", m, m, a, lda, xm, x);
      zero_above(xm, x);
      P::orglq(n, n, m, vt, ldvt, w(t), w(t + m), rest(t + m));
    } else {
      P::orglq(n, n, m, vt, ldvt, w(t), w(t + m), rest(t + m));
      P::lacpy("L", m, m, a, lda, xm, x);
      zero_above(xm, x);
    }
    st.ie = t;
    small_svd(t, xm, x, ym, y);
    P::gemm(m, n, m, xm, x, vt, ldvt, a, lda);
    P::lacpy("F", m, n, a, lda, vt, ldvt);
    if (two) P::lacpy("F", m, m, ym, y, a, lda);
  }

  void run() {
    if (n < st.crossover)
      path10t();
    else if (st.wntvn)
      path1t();
    else if (st.wntvo)
      paths2tand3t();
    else if (st.wntvs)
      paths4tto6t();
    else
      paths7tto9t();
  }
};

}  // namespace

template <class T>
void wide_paths(state<T>& st) {
  wide<T>(st).run();
}

template void wide_paths<double>(state<double>&);
template void wide_paths<float>(state<float>&);

}  // namespace gesvd
}  // namespace qvn
