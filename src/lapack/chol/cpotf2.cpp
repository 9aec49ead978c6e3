// CPOTF2: unblocked Cholesky factorisation of a Hermitian positive definite
// single-complex matrix, A = U**H*U or A = L*L**H, through the processor's
// kernels (small-matrix kernels up to order 16, unblocked kernels beyond).
//
// Arguments (by address): UPLO ("U" or "L", either case), N, A (column-major
// complex, only the UPLO triangle referenced; overwritten by the factor),
// LDA, INFO, then the length of UPLO (ignored). Returns 0.
// INFO: 0; -1, -2 or -4 for an invalid UPLO, N or LDA (reported through
// XERBLA as "CPOTF2", A untouched); j > 0 when the leading minor of order j
// is not positive definite (its pivot value is left as the real part of
// A(j,j), with imaginary part +0).
#include <algorithm>

#include "entry/diag.h"
#include "lapack/chol/cchol.h"
#include "runtime/core.h"

namespace qvn {

int64_t CPOTF2(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info,
               int64_t) {
  *info = 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (!upper && !LSAME(uplo, "L"))
    *info = -1;
  else if (*n < 0)
    *info = -2;
  else if (*lda < std::max<int64_t>(1, *n))
    *info = -4;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA("CPOTF2", &pos, 6);
    return 0;
  }
  if (*n == 0) return 0;
  if (*n <= 16)
    cpotrf_small_dispatch(uplo, n, a, lda, info, 1);
  else if (upper)
    cpotf2_upper_dispatch(uplo, n, a, lda, info, 1);
  else
    cpotf2_lower_dispatch(uplo, n, a, lda, info, 1);
  return 0;
}

}  // namespace qvn
