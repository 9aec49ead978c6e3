// CGEEV: eigenvalues and, on request, left and/or right eigenvectors of a
// general single-complex N by N matrix A.
//
// Arguments (by address): JOBVL, JOBVR ("V", either case, to compute the
// left / right eigenvectors; any other letter means no), N, A, LDA (A is
// destroyed), W (N eigenvalues, out), VL, LDVL, VR, LDVR (column j the
// eigenvector of W(j), each of Euclidean norm 1 with its first entry of
// largest modulus real and positive), WORK, LWORK (complex; WORK(1) out:
// the optimal size; LWORK = -1 asks for it alone), RWORK (2N reals), INFO,
// two option lengths (unused).
// INFO: 0; -12 for LWORK below max(1, 2N) (reported through XERBLA under
// "CGEEV "); i > 0 when the QR algorithm left eigenvalues 1..i unconverged:
// W(i+1..N) and W(1..ILO-1) then hold the ones found and no vectors are
// computed. The entry layer checks the other arguments.
//
// Path: scale A into [2^-40, 2^40] when its largest modulus lies outside,
// balance, reduce to Hessenberg form, form the unitary factor in VL or VR
// when vectors are wanted, the Schur form (and Schur vectors), the
// eigenvectors of the triangular factor multiplied by the Schur vectors,
// undo the balancing, normalise, and scale the eigenvalues back.
#include <cmath>

#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "runtime/core.h"

namespace qvn {
namespace {

// Euclidean norm 1, then the first entry of largest modulus made real and
// positive (its imaginary part set to exactly zero). sq: n reals of scratch.
void normalise_column(const int64_t* n, float* v, float* sq) {
  const int64_t one = 1;
  const float scl = 1.0f / scnrm2_dispatch(n, v, &one);
  csscal_entry(n, &scl, v, &one);
  for (int64_t k = 0; k < *n; ++k) sq[k] = v[2 * k] * v[2 * k] + v[2 * k + 1] * v[2 * k + 1];
  const int64_t k = isamax_entry(n, sq, &one) - 1;
  const float r = std::sqrt(sq[k]);
  const float tmp[2] = {v[2 * k] / r, -v[2 * k + 1] / r};
  CSCAL(n, tmp, v, &one);
  v[2 * k + 1] = 0.0f;
}

}  // namespace

void CGEEV(const char* jobvl, const char* jobvr, const int64_t* n_, float* a,
           const int64_t* lda, float* w, float* vl, const int64_t* ldvl, float* vr,
           const int64_t* ldvr, float* work, const int64_t* lwork_, float* rwork, int64_t* info,
           int64_t, int64_t) {
  *info = 0;
  const int64_t n = *n_, lwork = *lwork_;
  const bool wantvl = LSAME(jobvl, "V") != 0;
  const bool wantvr = LSAME(jobvr, "V") != 0;
  const bool lquery = lwork == -1;
  int64_t select[1] = {0};  // not read: every vector is computed
  int64_t m = 0, ierr = 0;
  const int64_t one = 1, zero = 0, mone = -1, ispec1 = 1;

  int64_t minwrk, maxwrk;
  if (n == 0) {
    minwrk = maxwrk = 1;
  } else if (n <= 10) {
    minwrk = 2 * n;
    maxwrk = 33 * n;
  } else {
    minwrk = 2 * n;
    maxwrk = n + n * ILAENV(&ispec1, "CGEHRD", " ", n_, &one, n_, &zero, 6, 1);
    if (wantvl || wantvr) {
      const int64_t unghr = n + (n - 1) * ILAENV(&ispec1, "CUNGHR", " ", n_, &one, n_, &mone, 6, 1);
      if (unghr > maxwrk) maxwrk = unghr;
      CTREVC3(wantvl ? "L" : "R", "B", select, n_, a, lda, vl, ldvl, vr, ldvr, n_, &m, work,
              &mone, rwork, &mone, &ierr);
      const int64_t trevc = n + static_cast<int64_t>(work[0]);
      if (trevc > maxwrk) maxwrk = trevc;
      if (wantvl)
        CHSEQR("S", "V", n_, &one, n_, a, lda, w, vl, ldvl, work, &mone, info);
      else
        CHSEQR("S", "V", n_, &one, n_, a, lda, w, vr, ldvr, work, &mone, info);
    } else {
      CHSEQR("E", "N", n_, &one, n_, a, lda, w, vr, ldvr, work, &mone, info);
    }
    const int64_t hswork = static_cast<int64_t>(work[0]);
    if (hswork > maxwrk) maxwrk = hswork;
    if (minwrk > maxwrk) maxwrk = minwrk;
  }
  work[0] = lwork_to_float(&maxwrk);
  work[1] = 0.0f;
  if (lwork < minwrk && !lquery) *info = -12;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("CGEEV ", &pos, 6);
    return;
  }
  if (lquery || n == 0) return;

  // Scale A when its largest modulus lies outside [SMLNUM, BIGNUM].
  const float eps = SLAMCH("P");
  float smlnum = SLAMCH("S");
  float bignum = 1.0f / smlnum;
  SLABAD(&smlnum, &bignum);
  smlnum = std::sqrt(smlnum) / eps;
  bignum = 1.0f / smlnum;
  float dum[1];
  const float anrm = clange_entry("M", n_, n_, a, lda, dum);
  bool scalea = false;
  float cscale = 1.0f;
  if (anrm > 0.0f && anrm < smlnum) {
    scalea = true;
    cscale = smlnum;
  } else if (anrm > bignum) {
    scalea = true;
    cscale = bignum;
  }
  if (scalea) CLASCL("G", &zero, &zero, &anrm, &cscale, n_, n_, a, lda, &ierr);

  // Balance; RWORK(1..N) keeps the permutation and scale factors.
  float* scale = rwork;
  float* rwrk = rwork + n;
  int64_t ilo = 0, ihi = 0;
  CGEBAL("B", n_, a, lda, &ilo, &ihi, scale, &ierr);

  // Hessenberg form; WORK(1..N) holds the reflector factors until the
  // unitary matrix is formed.
  float* tau = work;
  float* wrk = work + 2 * n;
  const int64_t lrest = lwork - n;
  CGEHRD(n_, &ilo, &ihi, a, lda, tau, wrk, &lrest, &ierr);

  const char* side = "N";
  if (wantvl) {
    side = "L";
    clacpy_entry("L", n_, n_, a, lda, vl, ldvl);
    CUNGHR(n_, &ilo, &ihi, vl, ldvl, tau, wrk, &lrest, &ierr);
    CHSEQR("S", "V", n_, &ilo, &ihi, a, lda, w, vl, ldvl, work, lwork_, info);
    if (wantvr) {
      side = "B";
      clacpy_entry("F", n_, n_, vl, ldvl, vr, ldvr);
    }
  } else if (wantvr) {
    side = "R";
    clacpy_entry("L", n_, n_, a, lda, vr, ldvr);
    CUNGHR(n_, &ilo, &ihi, vr, ldvr, tau, wrk, &lrest, &ierr);
    CHSEQR("S", "V", n_, &ilo, &ihi, a, lda, w, vr, ldvr, work, lwork_, info);
  } else {
    CHSEQR("E", "N", n_, &ilo, &ihi, a, lda, w, vr, ldvr, work, lwork_, info);
  }

  if (*info == 0 && (wantvl || wantvr)) {
    CTREVC3(side, "B", select, n_, a, lda, vl, ldvl, vr, ldvr, n_, &m, work, lwork_, rwrk, n_,
            &ierr);
    if (wantvl) {
      CGEBAK("B", "L", n_, &ilo, &ihi, scale, n_, vl, ldvl, &ierr);
      for (int64_t i = 0; i < n; ++i) normalise_column(n_, vl + 2 * i * *ldvl, rwrk);
    }
    if (wantvr) {
      CGEBAK("B", "R", n_, &ilo, &ihi, scale, n_, vr, ldvr, &ierr);
      for (int64_t i = 0; i < n; ++i) normalise_column(n_, vr + 2 * i * *ldvr, rwrk);
    }
  }

  // Undo the scaling on the eigenvalues that were found.
  if (scalea) {
    const int64_t rest = n - *info;
    const int64_t ldw = rest > 1 ? rest : 1;
    CLASCL("G", &zero, &zero, &cscale, &anrm, &rest, &one, w + 2 * *info, &ldw, &ierr);
    if (*info > 0) {
      const int64_t lead = ilo - 1;
      CLASCL("G", &zero, &zero, &cscale, &anrm, &lead, &one, w, n_, &ierr);
    }
  }
  work[0] = lwork_to_float(&maxwrk);
  work[1] = 0.0f;
}

}  // namespace qvn
