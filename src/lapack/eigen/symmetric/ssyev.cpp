// SSYEV: all eigenvalues and, on request, the eigenvectors of a real
// symmetric matrix: scaling into a safe range, the one-stage reduction to
// tridiagonal form, then the root-free QL/QR iteration (values only) or the
// orthogonal factor and the implicit QL/QR iteration (vectors).
//
// Arguments (by address): JOBZ ("N" values, "V" values and vectors), UPLO
// ("U" or "L": the stored triangle), N, A (column-major, leading dimension
// LDA; out: the orthonormal eigenvectors for "V", the triangle destroyed
// for "N"), LDA, W (N; out: eigenvalues ascending), WORK, LWORK (at least
// max(1, 3N-1); -1: workspace query), INFO.
// INFO: 0; -1 (JOBZ), -2 (UPLO), -3 (N), -5 (LDA), -8 (LWORK) reported once
// through XERBLA as "SSYEV" with nothing written; i > 0 when the iteration
// left i off-diagonal entries unconverged.
//
// WORK holds the off-diagonal (from 1), the reflector factors and later the
// iteration's rotations (from N+1), and the reduction's and the factor's
// work area (from 2N+1). Every step needs that much, so an LWORK below
// max(1, 3N-1) is rejected rather than run past the end of WORK.
#include <algorithm>
#include <cmath>

#include "blas1/level1_entry.h"
#include "entry/diag.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "lapack/eigen/symmetric/sym2.h"
#include "lapack/lapack.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"
#include "runtime/cpu.h"

namespace qvn {

void SSYEV(const char* jobz, const char* uplo, const int64_t* n_, float* a, const int64_t* lda_,
           float* w, float* work, const int64_t* lwork_, int64_t* info, int64_t, int64_t) {
  const int64_t n = *n_, lda = *lda_, lwork = *lwork_;
  const bool wantz = LSAME(jobz, "V");
  const bool lower = LSAME(uplo, "L");
  const bool lquery = lwork == -1;
  *info = 0;
  const int64_t lwmin = std::max<int64_t>(1, 3 * n - 1);
  int64_t lwkopt = lwmin;
  if (!wantz && !LSAME(jobz, "N"))
    *info = -1;
  else if (!lower && !LSAME(uplo, "U"))
    *info = -2;
  else if (n < 0)
    *info = -3;
  else if (lda < std::max<int64_t>(1, n))
    *info = -5;
  else if (lwork < lwmin && !lquery)
    *info = -8;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("SSYEV", &pos, 5);
    return;
  }

  bool use_ssytrd = true;
  if (n >= 2) {
    // The tuning query's crossover and band width decide between the
    // one-stage and the two-stage reduction; the last workspace answer sets
    // the optimum.
    const int64_t query = -1, three = 3, onei = 1, none = -1;
    const int64_t nthreads = std::max<int64_t>(1, thread_count_get());
    const int64_t nx = ILAENV(&three, "SSYEV", jobz, n_, &nthreads, &none, &none, 5, 1);
    int64_t iinfo = 0;
    ssytrd_entry(uplo, n_, a, lda_, w, work, work, work, &query, &iinfo, 1);
    int64_t kd = n - 1;
    if (n >= nx) {
      kd = std::min(ILAENV(&onei, "SSYRDB", jobz, n_, &nthreads, &none, &none, 6, 1), n - 1);
      if (kd < n - 1)
        SSYRDB(jobz, uplo, n_, &none, a, n_, w, work, work, work, n_, work, &query, &iinfo, 1,
               1);
    }
    const int64_t answer = std::max<int64_t>(1, static_cast<int64_t>(work[0]));
    lwkopt = std::max(lwkopt, 2 * n + answer);
    use_ssytrd = n < nx || lwkopt > lwork || kd == n - 1;
  }
  if (lquery || n == 0) {
    work[0] = lwork_to_float(&lwkopt);
    return;
  }
  if (n == 1) {
    w[0] = a[0];
    work[0] = 2.0f;
    if (wantz) a[0] = 1.0f;
    return;
  }
  work[0] = lwork_to_float(&lwkopt);

  const float safmin = SLAMCH("Safe minimum");
  const float eps = SLAMCH("Precision");
  const float smlnum = safmin / eps;
  const float bignum = 1.0f / smlnum;
  const float rmin = std::sqrt(smlnum);
  const float rmax = std::sqrt(bignum);
  const float anrm = slansy_entry("M", uplo, n_, a, lda_, work);
  bool iscale = false;
  float sigma = 1.0f;
  if (anrm > 0.0f && anrm < rmin) {
    iscale = true;
    sigma = rmin / anrm;
  } else if (anrm > rmax) {
    iscale = true;
    sigma = rmax / anrm;
  }
  const int64_t izero = 0;
  const float fone = 1.0f;
  int64_t iinfo = 0;
  if (iscale) SLASCL(uplo, &izero, &izero, &fone, &sigma, n_, n_, a, lda_, &iinfo);

  float* e = work;
  float* tau = work + n;
  float* wrk = work + 2 * n;
  const int64_t llwork = lwork - 2 * n;
  if (use_ssytrd) {
    ssytrd_entry(uplo, n_, a, lda_, w, e, tau, wrk, &llwork, &iinfo, 1);
  } else {
    // With vectors the two-stage reduction forms its orthogonal factor in A.
    const int64_t none = -1;
    SSYRDB(jobz, uplo, n_, &none, a, lda_, w, e, tau, a, lda_, wrk, &llwork, &iinfo, 1, 1);
  }
  if (wantz) {
    if (use_ssytrd) SORGTR(uplo, n_, a, lda_, tau, wrk, &llwork, &iinfo, 1);
    SSTEQR(jobz, n_, w, e, a, lda_, tau, info, 1);
  } else {
    SSTERF(n_, w, e, info);
  }
  if (iscale) {
    const int64_t imax = *info == 0 ? n : *info - 1;
    const float rsigma = 1.0f / sigma;
    const int64_t one = 1;
    SSCAL(&imax, &rsigma, w, &one);
  }
  work[0] = lwork_to_float(&lwkopt);
}

}  // namespace qvn
