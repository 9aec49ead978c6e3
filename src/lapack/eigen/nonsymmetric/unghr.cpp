// CUNGHR: forms the N by N unitary matrix Q = H(ILO)*H(ILO+1)*...*H(IHI-1)
// of the Hessenberg reduction from the reflectors CGEHRD left in A and TAU.
//
// Arguments (by address): N, ILO, IHI (as passed to CGEHRD), A (leading
// dimension LDA; in the reflectors, out Q), LDA, TAU (N-1, in), WORK (out:
// WORK(1) the optimal LWORK), LWORK (>= max(1, IHI-ILO); -1 is a query),
// INFO.
// INFO: 0; -1 (N), -2 (ILO), -3 (IHI), -5 (LDA), -8 (LWORK), reported
// through XERBLA under "CUNGHR" with WORK(1) unwritten.
//
// The reflectors are moved one column to the right, which turns them into
// the QR layout of an (IHI-ILO) square block starting at A(ILO+1, ILO+1);
// the rest of A becomes the unit matrix and CUNGQR forms the block.
#include <algorithm>

#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"

namespace qvn {

void CUNGHR(const int64_t* n_, const int64_t* ilo_, const int64_t* ihi_, float* a,
            const int64_t* lda_, const float* tau, float* work, const int64_t* lwork_,
            int64_t* info) {
  const int64_t n = *n_, ilo = *ilo_, ihi = *ihi_, lda = *lda_, lwork = *lwork_;
  const int64_t nh = ihi - ilo;
  const bool query = lwork == -1;
  *info = 0;
  if (n < 0)
    *info = -1;
  else if (ilo < 1 || ilo > std::max<int64_t>(1, n))
    *info = -2;
  else if (ihi < std::min(ilo, n) || ihi > n)
    *info = -3;
  else if (lda < std::max<int64_t>(1, n))
    *info = -5;
  else if (lwork < std::max<int64_t>(1, nh) && !query)
    *info = -8;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("CUNGHR", &pos, 6);
    return;
  }
  const int64_t ispec = 1, m1 = -1;
  const int64_t nb = ILAENV(&ispec, "CUNGQR", " ", &nh, &nh, &nh, &m1, 6, 1);
  const int64_t lwkopt = std::max<int64_t>(1, nh) * nb;
  work[0] = lwork_to_float(&lwkopt);
  work[1] = 0.0f;
  if (query) return;
  if (n == 0) {
    work[0] = 1.0f;
    return;
  }
  auto A = [&](int64_t i, int64_t j) { return a + 2 * ((i - 1) + (j - 1) * lda); };
  auto zero = [](float* e) { e[0] = e[1] = 0.0f; };
  // From the right, so each source column is read before it is overwritten.
  for (int64_t j = ihi; j >= ilo + 1; --j) {
    for (int64_t i = 1; i <= j - 1; ++i) zero(A(i, j));
    for (int64_t i = j + 1; i <= ihi; ++i) {
      A(i, j)[0] = A(i, j - 1)[0];
      A(i, j)[1] = A(i, j - 1)[1];
    }
    for (int64_t i = ihi + 1; i <= n; ++i) zero(A(i, j));
  }
  for (int64_t j = 1; j <= ilo; ++j) {
    for (int64_t i = 1; i <= n; ++i) zero(A(i, j));
    A(j, j)[0] = 1.0f;
  }
  for (int64_t j = ihi + 1; j <= n; ++j) {
    for (int64_t i = 1; i <= n; ++i) zero(A(i, j));
    A(j, j)[0] = 1.0f;
  }
  if (nh > 0) {
    int64_t status;
    cungqr_entry(&nh, &nh, &nh, A(ilo + 1, ilo + 1), lda_, tau + 2 * (ilo - 1), work, lwork_,
                 &status);
  }
  work[0] = lwork_to_float(&lwkopt);
  work[1] = 0.0f;
}

}  // namespace qvn
