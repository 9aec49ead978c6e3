// SPOTF2: unblocked Cholesky factorisation of a real symmetric positive
// definite matrix, A = U**T*U or A = L*L**T, through the processor's kernels
// (small-matrix kernels up to order 16, unblocked kernels beyond).
//
// Arguments (by address): UPLO ("U" or "L", either case), N, A (column-major,
// only the UPLO triangle referenced; overwritten by the factor), LDA, INFO,
// then the length of UPLO (ignored).
// INFO: 0; -1, -2 or -4 for an invalid UPLO, N or LDA (reported through
// XERBLA as "SPOTF2", A untouched); j > 0 when the leading minor of order j
// is not positive definite (its updated pivot is left at A(j,j)).
#include <algorithm>

#include "entry/diag.h"
#include "lapack/chol/chol.h"
#include "runtime/core.h"

namespace qvn {

void SPOTF2(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info,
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
    XERBLA("SPOTF2", &pos, 6);
    return;
  }
  if (*n == 0) return;
  if (*n <= 16)
    spotrf_small_dispatch(uplo, n, a, lda, info, 1);
  else if (upper)
    spotf2_upper_dispatch(uplo, n, a, lda, info, 1);
  else
    spotf2_lower_dispatch(uplo, n, a, lda, info, 1);
}

}  // namespace qvn
