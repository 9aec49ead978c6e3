// CGEHD2: unblocked reduction of a single-complex general matrix to upper
// Hessenberg form, Q^H*A*Q = H, one elementary reflector per column of the
// block ILO..IHI.
//
// Arguments (by address): N, ILO, IHI (A is already upper triangular outside
// rows and columns ILO..IHI), A (leading dimension LDA; out: H on and above
// the first subdiagonal, the reflector vectors below it in columns
// ILO..IHI-1), LDA, TAU (N-1; TAU(ILO..IHI-1) written), WORK (N complex
// elements of scratch), INFO.
// INFO: 0; -1 (N), -2 (ILO), -3 (IHI), -5 (LDA), reported through XERBLA
// under "CGEHD2".
//
// H(i) = I - tau*v*v^H with v(1:i) = 0, v(i+1) = 1, v(i+2:IHI) stored in
// A(i+2:IHI, i). Each reflector is applied from the right to rows 1..IHI
// and, conjugated, from the left to columns i+1..N.
#include <algorithm>

#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"

namespace qvn {

void CGEHD2(const int64_t* n_, const int64_t* ilo_, const int64_t* ihi_, float* a,
            const int64_t* lda_, float* tau, float* work, int64_t* info) {
  const int64_t n = *n_, ilo = *ilo_, ihi = *ihi_, lda = *lda_;
  *info = 0;
  if (n < 0)
    *info = -1;
  else if (ilo < 1 || ilo > std::max<int64_t>(1, n))
    *info = -2;
  else if (ihi < std::min(ilo, n) || ihi > n)
    *info = -3;
  else if (lda < std::max<int64_t>(1, n))
    *info = -5;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("CGEHD2", &pos, 6);
    return;
  }
  auto at = [&](int64_t i, int64_t j) { return a + 2 * ((i - 1) + (j - 1) * lda); };
  const int64_t one = 1;
  for (int64_t i = ilo; i <= ihi - 1; ++i) {
    float alpha[2] = {at(i + 1, i)[0], at(i + 1, i)[1]};
    const int64_t order = ihi - i;
    float* t = tau + 2 * (i - 1);
    CLARFG(&order, alpha, at(std::min(i + 2, n), i), &one, t);
    at(i + 1, i)[0] = 1.0f;
    at(i + 1, i)[1] = 0.0f;
    CLARF("Right", &ihi, &order, at(i + 1, i), &one, t, at(1, i + 1), &lda, work);
    const float tc[2] = {t[0], -t[1]};
    const int64_t cols = n - i;
    CLARF("Left", &order, &cols, at(i + 1, i), &one, tc, at(i + 1, i + 1), &lda, work);
    at(i + 1, i)[0] = alpha[0];
    at(i + 1, i)[1] = alpha[1];
  }
}

}  // namespace qvn
