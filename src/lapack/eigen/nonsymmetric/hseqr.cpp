// CHSEQR: eigenvalues, and on request the Schur form T = Z^H*H*Z and the
// Schur vectors, of a single-complex upper Hessenberg matrix.
//
// Arguments: JOB ("E" eigenvalues only, "S" also the Schur form), COMPZ ("N"
// no vectors, "I" Z starts as the identity, "V" Z holds Q on entry and gets
// Q*Z), N, ILO, IHI (H is already triangular outside ILO..IHI), H, LDH, W,
// Z, LDZ, WORK, LWORK (-1: query), INFO, and the two hidden lengths.
//
// INFO: 0; -i for a bad argument i (through XERBLA as "CHSEQR"); i > 0 when
// the iteration failed, rows and columns ILO..i unconverged, W(i+1..IHI)
// final. WORK(1) returns the optimal workspace.
//
// The single-shift code runs up to the tuned crossover order; above it, and
// as a second chance when the single-shift code fails, the multishift code.
// For orders below 49 that second chance runs on a copy embedded in a 49 by
// 49 matrix, kept on the stack: the rescue needs no allocation that could
// fail, and a matrix that needs no rescue costs nothing for it.
#include <algorithm>
#include <cstdint>

#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/hqr_private.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "runtime/core.h"

namespace qvn {

namespace {
constexpr int64_t k_hseqr_ntiny = 11;  // the smallest crossover order
constexpr int64_t k_nl = 49;     // order of the rescue copy

void set_work1(float* work, int64_t n, float other) {
  const int64_t m = std::max<int64_t>(1, n);
  const float base = lwork_to_float(&m);
  work[0] = base < other ? other : base;
  work[1] = 0.0f;
}
}  // namespace

void CHSEQR(const char* job, const char* compz, const int64_t* n_, const int64_t* ilo_,
            const int64_t* ihi_, float* h, const int64_t* ldh_, float* w, float* z,
            const int64_t* ldz_, float* work, const int64_t* lwork_, int64_t* info, int64_t,
            int64_t) {
  const int64_t wantt = LSAME(job, "S") ? 1 : 0;
  const bool initz = LSAME(compz, "I") != 0;
  const int64_t wantz = (initz || LSAME(compz, "V")) ? 1 : 0;
  const int64_t n = *n_, ilo = *ilo_, ihi = *ihi_, ldh = *ldh_, ldz = *ldz_, lwork = *lwork_;

  set_work1(work, n, 0.0f);
  const bool lquery = lwork == -1;
  *info = 0;
  int64_t bad = 0;
  if (!LSAME(job, "E") && !wantt)
    bad = 1;
  else if (!LSAME(compz, "N") && !wantz)
    bad = 2;
  else if (n < 0)
    bad = 3;
  else if (ilo < 1 || ilo > std::max<int64_t>(1, n))
    bad = 4;
  else if (ihi < std::min(ilo, n) || ihi > n)
    bad = 5;
  else if (ldh < std::max<int64_t>(1, n))
    bad = 7;
  else if (ldz < 1 || (wantz && ldz < std::max<int64_t>(1, n)))
    bad = 10;
  else if (lwork < std::max<int64_t>(1, n) && !lquery)
    bad = 12;
  if (bad != 0) {
    *info = -bad;
    XERBLA("CHSEQR", &bad, 6);
    return;
  }
  if (n == 0) return;
  if (lquery) {
    CLAQR0(&wantt, &wantz, n_, ilo_, ihi_, h, ldh_, w, ilo_, ihi_, z, ldz_, work, lwork_, info);
    set_work1(work, n, work[0]);
    return;
  }

  // Eigenvalues that balancing isolated.
  const int64_t one = 1, diag = ldh + 1;
  if (ilo > 1) {
    const int64_t cnt = ilo - 1;
    ccopy_dispatch(&cnt, h, &diag, w, &one);
  }
  if (ihi < n) {
    const int64_t cnt = n - ihi;
    ccopy_dispatch(&cnt, hqr::at(h, ldh, ihi + 1, ihi + 1), &diag, w + 2 * ihi, &one);
  }
  const float czero[2] = {0.0f, 0.0f}, cone[2] = {1.0f, 0.0f};
  if (initz) claset_entry("A", n_, n_, czero, cone, z, ldz_);
  if (ilo == ihi) {
    hqr::st(w + 2 * (ilo - 1), hqr::ld(hqr::at(h, ldh, ilo, ilo)));
    return;
  }

  char opts[2];
  fortran_str_concat(opts, job, compz, 2, 1, 1);
  const int64_t ispec = 12;
  const int64_t nmin =
      std::max(k_hseqr_ntiny, ILAENV(&ispec, "CHSEQR", opts, n_, ilo_, ihi_, lwork_, 6, 2));

  if (n > nmin) {
    CLAQR0(&wantt, &wantz, n_, ilo_, ihi_, h, ldh_, w, ilo_, ihi_, z, ldz_, work, lwork_, info);
  } else {
    CLAHQR(&wantt, &wantz, n_, ilo_, ihi_, h, ldh_, w, ilo_, ihi_, z, ldz_, info);
    if (*info > 0) {
      const int64_t kbot = *info;
      if (n >= k_nl) {
        CLAQR0(&wantt, &wantz, n_, ilo_, &kbot, h, ldh_, w, ilo_, ihi_, z, ldz_, work, lwork_,
               info);
      } else {
        float hl[2 * k_nl * k_nl];
        float workl[2 * k_nl];
        const int64_t nl = k_nl, rest = k_nl - n;
        clacpy_entry("A", n_, n_, h, ldh_, hl, &nl);
        hqr::st(hqr::at(hl, nl, n + 1, n), hqr::cx{0.0f, 0.0f});
        claset_entry("A", &nl, &rest, czero, czero, hqr::at(hl, nl, 1, n + 1), &nl);
        CLAQR0(&wantt, &wantz, &nl, ilo_, &kbot, hl, &nl, w, ilo_, ihi_, z, ldz_, workl, &nl,
               info);
        if (wantt || *info != 0) clacpy_entry("A", n_, n_, hl, &nl, h, ldh_);
      }
    }
  }

  // The iteration leaves rubbish below the first subdiagonal.
  if ((wantt || *info != 0) && n > 2) {
    const int64_t m = n - 2;
    claset_entry("L", &m, &m, czero, czero, hqr::at(h, ldh, 3, 1), ldh_);
  }
  set_work1(work, n, work[0]);
}

}  // namespace qvn
