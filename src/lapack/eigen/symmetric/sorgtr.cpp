// SORGTR: the orthogonal matrix Q of the one-stage tridiagonal reduction
// SSYTRD, formed from the reflectors it leaves in A and TAU.
//
// Arguments (by address): UPLO ("U" or "L", as given to SSYTRD), N, A
// (column-major, leading dimension LDA; in: the reflectors, out: Q), LDA,
// TAU (N-1), WORK, LWORK (>= max(1, N-1); -1: workspace query), INFO.
// INFO: 0, or -1 (UPLO), -2 (N), -4 (LDA), -7 (LWORK) reported through
// XERBLA under "SORGTR" with nothing written.
//
// The reflectors are moved one column over into the layout of a QL (upper)
// or QR (lower) factorisation of order N-1, whose blocked generator then
// forms Q; the remaining row and column are those of the identity.
#include <algorithm>

#include "entry/diag.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "runtime/core.h"

namespace qvn {

void SORGTR(const char* uplo, const int64_t* n_, float* a, const int64_t* lda_, const float* tau,
            float* work, const int64_t* lwork, int64_t* info, int64_t) {
  const int64_t n = *n_, lda = *lda_;
  *info = 0;
  const bool lquery = *lwork == -1;
  const bool upper = LSAME(uplo, "U");
  const bool lower = LSAME(uplo, "L");
  if (!upper && !lower)
    *info = -1;
  else if (n < 0)
    *info = -2;
  else if (lda < std::max<int64_t>(1, n))
    *info = -4;
  else if (*lwork < std::max<int64_t>(1, n - 1) && !lquery)
    *info = -7;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("SORGTR", &pos, 6);
    return;
  }
  const int64_t nm1 = n - 1, m1 = -1, ispec = 1;
  const int64_t nb = ILAENV(&ispec, upper ? "SORGQL" : "SORGQR", " ", &nm1, &nm1, &nm1, &m1, 6, 1);
  const int64_t lwkopt = std::max<int64_t>(1, n - 1) * nb;
  work[0] = lwork_to_float(&lwkopt);
  if (lquery) return;
  if (n == 0) {
    work[0] = 1.0f;
    return;
  }
  auto A = [&](int64_t i, int64_t j) -> float& { return a[(i - 1) + (j - 1) * lda]; };
  int64_t iinfo = 0;
  if (upper) {
    for (int64_t j = 1; j <= n - 1; ++j) {
      for (int64_t i = 1; i <= j - 1; ++i) A(i, j) = A(i, j + 1);
      A(n, j) = 0.0f;
    }
    for (int64_t i = 1; i <= n - 1; ++i) A(i, n) = 0.0f;
    A(n, n) = 1.0f;
    sorgql_entry(&nm1, &nm1, &nm1, a, lda_, tau, work, lwork, &iinfo);
  } else {
    for (int64_t j = n; j >= 2; --j) {
      A(1, j) = 0.0f;
      for (int64_t i = j + 1; i <= n; ++i) A(i, j) = A(i, j - 1);
    }
    A(1, 1) = 1.0f;
    for (int64_t i = 2; i <= n; ++i) A(i, 1) = 0.0f;
    if (n >= 2) sorgqr_entry(&nm1, &nm1, &nm1, &A(2, 2), lda_, tau, work, lwork, &iinfo);
  }
  work[0] = lwork_to_float(&lwkopt);
}

}  // namespace qvn
