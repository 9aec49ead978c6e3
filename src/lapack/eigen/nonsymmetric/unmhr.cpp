// CUNMHR: multiplies a single-complex M by N matrix C by the unitary factor
// Q = H(ILO)*H(ILO+1)*...*H(IHI-1) of the Hessenberg reduction, or by Q^H,
// from the left or the right, without forming Q.
//
// Arguments (by address): SIDE ("L": Q of order M from the left, "R": of
// order N from the right), TRANS ("N" Q, "C" Q^H), M, N, ILO, IHI (as passed
// to CGEHRD), A (the reflectors as CGEHRD left them, LDA by the order of Q;
// only read), LDA, TAU (in), C (leading dimension LDC; in/out), LDC, WORK
// (out: WORK(1) the optimal LWORK), LWORK (>= max(1, N) from the left,
// max(1, M) from the right; -1 is a query), INFO, two hidden lengths.
// INFO: 0; -1 (SIDE), -2 (TRANS), -3 (M), -4 (N), -5 (ILO), -6 (IHI),
// -8 (LDA), -11 (LDC), -13 (LWORK), reported through XERBLA under "CUNMHR".
//
// The reflectors, read in place from A(ILO+1, ILO), have the QR layout of
// an (IHI-ILO) block; CUNMQR applies them to rows (columns) ILO+1..IHI of
// C, the only ones Q changes.
#include <algorithm>

#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "runtime/core.h"

namespace qvn {

void CUNMHR(const char* side, const char* trans, const int64_t* m_, const int64_t* n_,
            const int64_t* ilo_, const int64_t* ihi_, const float* a, const int64_t* lda_,
            const float* tau, float* c, const int64_t* ldc_, float* work, const int64_t* lwork_,
            int64_t* info, int64_t, int64_t) {
  const int64_t m = *m_, n = *n_, ilo = *ilo_, ihi = *ihi_, lda = *lda_, ldc = *ldc_;
  const int64_t lwork = *lwork_;
  *info = 0;
  const int64_t nh = ihi - ilo;
  const bool left = LSAME(side, "L") != 0;
  const bool query = lwork == -1;
  const int64_t nq = left ? m : n, nw = left ? n : m;
  if (!left && !LSAME(side, "R"))
    *info = -1;
  else if (!LSAME(trans, "N") && !LSAME(trans, "C"))
    *info = -2;
  else if (m < 0)
    *info = -3;
  else if (n < 0)
    *info = -4;
  else if (ilo < 1 || ilo > std::max<int64_t>(1, nq))
    *info = -5;
  else if (ihi < std::min(ilo, nq) || ihi > nq)
    *info = -6;
  else if (lda < std::max<int64_t>(1, nq))
    *info = -8;
  else if (ldc < std::max<int64_t>(1, m))
    *info = -11;
  else if (lwork < std::max<int64_t>(1, nw) && !query)
    *info = -13;

  char opts[2];
  fortran_str_concat(opts, side, trans, 2, 1, 1);
  int64_t lwkopt = 1;
  if (*info == 0) {
    const int64_t ispec = 1, m1 = -1;
    const int64_t nb = left ? ILAENV(&ispec, "CUNMQR", opts, &nh, n_, &nh, &m1, 6, 2)
                            : ILAENV(&ispec, "CUNMQR", opts, m_, &nh, &nh, &m1, 6, 2);
    lwkopt = std::max<int64_t>(1, nw) * nb;
    work[0] = lwork_to_float(&lwkopt);
    work[1] = 0.0f;
  }
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("CUNMHR", &pos, 6);
    return;
  }
  if (query) return;
  if (m == 0 || n == 0 || nh == 0) {
    work[0] = 1.0f;
    work[1] = 0.0f;
    return;
  }
  const int64_t mi = left ? nh : m, ni = left ? n : nh;
  float* cblock = left ? c + 2 * ilo : c + 2 * ilo * ldc;
  int64_t status;
  cunmqr_entry(side, trans, &mi, &ni, &nh, a + 2 * (ilo + (ilo - 1) * lda), lda_,
               tau + 2 * (ilo - 1), cblock, ldc_, work, lwork_, &status, 1, 1);
  work[0] = lwork_to_float(&lwkopt);
  work[1] = 0.0f;
}

}  // namespace qvn
