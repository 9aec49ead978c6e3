// DGESVD / SGESVD (JOBU, JOBVT, M, N, A, LDA, S, U, LDU, VT, LDVT, WORK,
// LWORK, INFO): the singular value decomposition A = U*SIGMA*V^T of a general
// real M by N matrix; the min(M, N) singular values descending in S, the
// left vectors ("A" all M, "S" the first min(M, N), "O" those overwriting A,
// "N" none) and likewise the right ones as rows of VT.
//
// This file is the frame: the job letters, the choice of the one- or
// two-stage bidiagonal reduction, the workspace (query, minimum, optimal),
// the scaling of A into a safe range, the dispatch to the paths (gesvd_tall
// for M >= N, gesvd_wide for M < N) and the common exit.
//
// Arguments 1 to 11 were checked by the export's wrapper; only LWORK is
// checked here. INFO: 0; -13 when LWORK is below the minimum (reported
// through XERBLA, nothing touched); k > 0 when the bidiagonal QR iteration
// left k superdiagonals unconverged (WORK(2..min(M,N)) then hold them).
// WORK(1) returns the optimal workspace.
#include <algorithm>
#include <cmath>

#include "entry/diag.h"
#include "lapack/svd/gesvd_impl.h"
#include "runtime/core.h"
#include "runtime/cpu.h"

namespace qvn {
namespace gesvd {
namespace {

template <class T>
int64_t gesvd_figure(T v) {
  return static_cast<int64_t>(v);
}

// The workspace rules of a matrix that is not small (minimum and optimal,
// the block workspace W of the path). The tall-skinny wrappers' queries are
// paired as their calls will be: each factor query is followed by the
// consumer query that reads and frees what it left.
template <class T>
void workspace_tall(state<T>& st, int64_t* minwrk, int64_t* maxwrk) {
  using P = prec<T>;
  const int64_t m = st.m, n = st.n, lda = st.lda, bdspac = 5 * n;
  T* a = st.a;
  T* d = st.dummy;
  const int64_t ask = -1;
  P::gebrd(n, n, a, lda, d, d, d, d, d, ask);
  const int64_t qbrd = st.two_stage ? st.ws2 : gesvd_figure(d[0]);
  P::orgbr("P", n, n, n, a, lda, d, d, ask);
  const int64_t qp = gesvd_figure(d[0]);
  P::orgbr("Q", n, n, n, a, lda, d, d, ask);
  const int64_t qq = gesvd_figure(d[0]);
  if (m < st.crossover) {
    int64_t w = 0;
    if (st.two_stage) {
      w = 3 * n + st.ws2;
    } else {
      P::gebrd(m, n, a, lda, d, d, d, d, d, ask);
      w = 3 * n + gesvd_figure(d[0]);
    }
    if (st.wntus || st.wntuo) {
      P::orgbr("Q", m, n, n, a, lda, d, d, ask);
      w = std::max(w, 3 * n + gesvd_figure(d[0]));
    }
    if (st.wntua) {
      P::orgbr("Q", m, m, n, a, lda, d, d, ask);
      w = std::max(w, 3 * n + gesvd_figure(d[0]));
    }
    if (!st.wntvn) w = std::max(w, 3 * n + qp);
    *maxwrk = std::max(w, bdspac);
    *minwrk = std::max(3 * n + m, bdspac);
    return;
  }
  P::geqr_tls(m, n, a, lda, d, d, ask, 0, 1);
  const int64_t g1 = gesvd_figure(d[0]);
  P::gemqr_tls(m, n, n, a, lda, d, st.u, m, d, ask);
  const int64_t gm = gesvd_figure(d[0]);
  P::geqr_tls(m, n, a, lda, d, d, ask, 0, 1);
  P::orgqr_tls(m, n, n, a, lda, d, d, ask);
  const int64_t on = gesvd_figure(d[0]);
  P::geqr_tls(m, n, a, lda, d, d, ask, 0, 0);
  const int64_t g0 = gesvd_figure(d[0]);
  P::orgqr_tls(m, m, n, st.u, m, d, d, ask);
  const int64_t om = gesvd_figure(d[0]);
  const int64_t common = std::max({3 * n + qbrd, bdspac});
  const int64_t vt_term = st.wntvn ? 0 : 3 * n + qp;
  const int64_t nn = n * n;
  int64_t w = 0;
  if (st.wntun) {
    w = std::max({n + g1, common, vt_term});
    *maxwrk = w;
    *minwrk = std::max(4 * n, bdspac);
    st.wrkbl = w;
    return;
  }
  if (st.wntuo) {
    w = std::max({n + g1, n + on, common, 3 * n + qq, vt_term});
    *maxwrk = std::max(nn + w, nn + m * n + n);
  } else if (st.wntus) {
    w = std::max({n + g1, n + gm, common, 3 * n + qq, vt_term});
    *maxwrk = (st.wntvo ? 2 * nn : nn) + w + n;
  } else {
    w = std::max({n + g0, n + om, common, 3 * n + qq, vt_term});
    *maxwrk = (st.wntvo ? 2 * nn : nn) + w;
  }
  st.wrkbl = w;
  *minwrk = std::max(3 * n + m, bdspac);
}

template <class T>
void workspace_wide(state<T>& st, int64_t* minwrk, int64_t* maxwrk) {
  using P = prec<T>;
  const int64_t m = st.m, n = st.n, lda = st.lda, bdspac = 5 * m;
  T* a = st.a;
  T* d = st.dummy;
  const int64_t ask = -1;
  P::gelqf(m, n, a, lda, d, d, ask);
  const int64_t lq = gesvd_figure(d[0]);
  P::orglq(n, n, m, d, n, d, d, ask);
  const int64_t oln = gesvd_figure(d[0]);
  P::orglq(m, n, m, a, lda, d, d, ask);
  const int64_t olm = gesvd_figure(d[0]);
  P::gebrd(m, m, a, lda, d, d, d, d, d, ask);
  const int64_t qbrd = st.two_stage ? st.ws2 : gesvd_figure(d[0]);
  P::orgbr("P", m, m, m, a, n, d, d, ask);
  const int64_t qp = gesvd_figure(d[0]);
  P::orgbr("Q", m, m, m, a, n, d, d, ask);
  const int64_t qq = gesvd_figure(d[0]);
  if (n < st.crossover) {
    int64_t w = 0;
    if (st.two_stage) {
      w = 3 * m + st.ws2;
    } else {
      P::gebrd(m, n, a, lda, d, d, d, d, d, ask);
      w = 3 * m + gesvd_figure(d[0]);
    }
    if (st.wntvs || st.wntvo) {
      P::orgbr("P", m, n, m, a, n, d, d, ask);
      w = std::max(w, 3 * m + gesvd_figure(d[0]));
    }
    if (st.wntva) {
      P::orgbr("P", n, n, m, a, n, d, d, ask);
      w = std::max(w, 3 * m + gesvd_figure(d[0]));
    }
    if (!st.wntun) w = std::max(w, 3 * m + qq);
    *maxwrk = std::max(w, bdspac);
    *minwrk = std::max(3 * m + n, bdspac);
    return;
  }
  const int64_t common = std::max({m + lq, 3 * m + qbrd, bdspac});
  const int64_t u_term = st.wntun ? 0 : 3 * m + qq;
  const int64_t mm = m * m;
  int64_t w = 0;
  if (st.wntvn) {
    w = std::max(common, u_term);
    *maxwrk = w;
    *minwrk = std::max(4 * m, bdspac);
    st.wrkbl = w;
    return;
  }
  if (st.wntvo) {
    w = std::max({common, m + olm, 3 * m + qp, u_term});
    *maxwrk = std::max(mm + w, mm + m * n + m);
  } else if (st.wntvs) {
    w = std::max({common, m + olm, 3 * m + qp, u_term});
    *maxwrk = (st.wntuo ? 2 * mm : mm) + w;
  } else {
    w = std::max({common, m + oln, 3 * m + qp, u_term});
    *maxwrk = (st.wntuo ? 2 * mm : mm) + w;
  }
  st.wrkbl = w;
  *minwrk = std::max(3 * m + n, bdspac);
}

template <class T>
void driver(const char* jobu, const char* jobvt, const int64_t* m, const int64_t* n, T* a,
            const int64_t* lda, T* s, T* u, const int64_t* ldu, T* vt, const int64_t* ldvt,
            T* work, const int64_t* lwork, int64_t* info) {
  using P = prec<T>;
  state<T> st{};
  st.jobu = jobu;
  st.jobvt = jobvt;
  st.m = *m;
  st.n = *n;
  st.lda = *lda;
  st.ldu = *ldu;
  st.ldvt = *ldvt;
  st.lwork = *lwork;
  st.a = a;
  st.s = s;
  st.u = u;
  st.vt = vt;
  st.work = work;
  st.info = info;

  // 1. letters
  *info = 0;
  st.minmn = std::min(st.m, st.n);
  const int64_t minmn = st.minmn;
  st.wntua = LSAME(jobu, "A") != 0;
  st.wntus = LSAME(jobu, "S") != 0;
  st.wntuo = LSAME(jobu, "O") != 0;
  st.wntun = LSAME(jobu, "N") != 0;
  st.wntva = LSAME(jobvt, "A") != 0;
  st.wntvs = LSAME(jobvt, "S") != 0;
  st.wntvo = LSAME(jobvt, "O") != 0;
  st.wntvn = LSAME(jobvt, "N") != 0;
  st.wntuas = st.wntua || st.wntus;
  st.wntvas = st.wntva || st.wntvs;
  const bool query = st.lwork == -1;

  // 2. one- or two-stage reduction
  const int64_t threads = std::max<int64_t>(1, thread_count_get());
  if (st.wntun && st.wntvn) {
    st.two_stage = (st.m < st.n && minmn >= P::two_stage_nn_wide) ||
                   (st.m >= st.n && minmn >= P::two_stage_nn_tall);
  } else if (st.wntva && st.wntua && minmn >= P::two_stage_aa) {
    st.two_stage = threads >= 2;
  }

  // 3. crossover
  char opts[2];
  fortran_str_concat(opts, jobu, jobvt, 2, 1, 1);
  const int64_t six = 6, one = 1, zero = 0;
  st.crossover = ILAENV(&six, P::name, opts, m, n, &zero, &zero, 6, 2);
  if (st.two_stage) st.crossover = 3 * minmn;

  // 4. small matrices: a closed formula
  const bool small = st.n + 12 * st.m < 160 || st.m + 12 * st.n < 160;
  int64_t minwrk = 1, maxwrk = 1;
  if (small) {
    const int64_t need =
        minmn == 0 ? 1 : std::max(3 * minmn + std::max(st.m, st.n), 5 * minmn);
    if (query) {
      work[0] = P::lwork(need);
      return;
    }
    minwrk = maxwrk = need;
    st.wrkbl = st.lwork + 1;
    if (st.lwork < minwrk) *info = -13;
  }

  // 5. the two-stage reduction's band width and workspace
  if (st.two_stage) {
    st.kd = ILAENV(&one, P::name, "", m, n, &zero, &zero, 6, 0);
    T* d = st.dummy;
    P::bidiag2(jobu, jobvt, st.m, st.n, st.kd, a, st.lda, s, d, d, d, u, st.ldu, vt, st.ldvt, d,
               -1);
    st.ws2 = gesvd_figure(d[0]);
  }

  // 6.
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA(P::name, &pos, 6);
    return;
  }

  // 7., 8. workspace of a matrix that is not small
  if (!small) {
    if (minmn > 0) {
      if (st.m >= st.n)
        workspace_tall(st, &minwrk, &maxwrk);
      else
        workspace_wide(st, &minwrk, &maxwrk);
    }
    maxwrk = std::max(maxwrk, minwrk);
    work[0] = P::lwork(maxwrk);
    if (st.lwork < minwrk) {
      if (!query) {
        *info = -13;
        const int64_t pos = 13;
        XERBLA(P::name, &pos, 6);
      }
      return;
    }
  }

  // 9.
  if (st.m == 0 || st.n == 0) return;

  // 10., 11. scale A into a safe range
  const T eps = P::lamch("P");
  const T smlnum = std::sqrt(P::lamch("S")) / eps;
  const T bignum = T(1) / smlnum;
  const T anrm = P::lange_max(st.m, st.n, a, st.lda);
  if (anrm > T(0) && anrm < smlnum) {
    P::lascl(anrm, smlnum, st.m, st.n, a, st.lda);
    st.scaled = true;
  } else if (anrm > bignum) {
    P::lascl(anrm, bignum, st.m, st.n, a, st.lda);
    st.scaled = true;
  }

  // 12., 13.
  st.tsqr = !small && st.lwork >= maxwrk;
  st.ie = 1;
  if (st.m >= st.n)
    tall_paths(st);
  else
    wide_paths(st);

  // 14. common exit
  if (*info != 0) {
    const int64_t ie = st.ie;
    if (ie > 2) {
      for (int64_t i = 1; i <= minmn - 1; ++i) work[i] = work[i + ie - 2];
    } else if (ie < 2) {
      for (int64_t i = minmn - 1; i >= 1; --i) work[i] = work[i + ie - 2];
    }
  }
  if (st.scaled) {
    const int64_t rest = minmn - 1;
    if (anrm > bignum) {
      P::lascl(bignum, anrm, minmn, 1, s, minmn);
      if (*info != 0 && rest > 0) P::lascl(bignum, anrm, rest, 1, work + 1, minmn);
    }
    if (anrm < smlnum) {
      P::lascl(smlnum, anrm, minmn, 1, s, minmn);
      if (*info != 0 && rest > 0) P::lascl(smlnum, anrm, rest, 1, work + 1, minmn);
    }
  }
  work[0] = P::lwork(maxwrk);
}

}  // namespace
}  // namespace gesvd

void DGESVD(const char* jobu, const char* jobvt, const int64_t* m, const int64_t* n, double* a,
            const int64_t* lda, double* s, double* u, const int64_t* ldu, double* vt,
            const int64_t* ldvt, double* work, const int64_t* lwork, int64_t* info, int64_t,
            int64_t) {
  gesvd::driver(jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, info);
}

void SGESVD(const char* jobu, const char* jobvt, const int64_t* m, const int64_t* n, float* a,
            const int64_t* lda, float* s, float* u, const int64_t* ldu, float* vt,
            const int64_t* ldvt, float* work, const int64_t* lwork, int64_t* info, int64_t,
            int64_t) {
  gesvd::driver(jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, info);
}

}  // namespace qvn
