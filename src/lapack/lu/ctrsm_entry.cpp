// ctrsm_entry: the single-complex triangular solve with a matrix right-hand
// side as LAPACK code calls it (B := alpha*inv(op(A))*B or alpha*B*inv(op(A))).
// Arguments by address as CTRSM, without the option lengths (1 is passed
// on). Nothing is done when M <= 0 or N <= 0; alpha is not read then.
#include "blas3/c/ctrsm.h"
#include "lapack/lu/lu.h"

namespace qvn {

void ctrsm_entry(const char* side, const char* uplo, const char* transa, const char* diag,
                 const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                 const int64_t* lda, float* b, const int64_t* ldb) {
  if (*m <= 0 || *n <= 0) return;
  ctrsm_dispatch(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, 1, 1, 1, 1);
}

}  // namespace qvn
