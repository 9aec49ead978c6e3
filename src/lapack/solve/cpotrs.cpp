// CPOTRS: solves A*X = B for a Hermitian positive definite A with its
// Cholesky factor from CPOTRF (A = U**H*U or A = L*L**H), overwriting B
// with X.
//
// Arguments (by address): UPLO ("U" or "L", either case: the triangle that
// holds the factor), N, NRHS, A, LDA, B (N by NRHS), LDB, INFO, then the
// length of UPLO (not read). Single-complex data as the address of the
// first float.
// INFO: 0, or -i for an invalid argument i (UPLO 1, N 2, NRHS 3, LDA 5,
// LDB 7), reported through XERBLA as "CPOTRS" with nothing touched.
// Two triangular matrix solves whatever the size; a zero on the factor's
// diagonal is not tested.
#include <algorithm>

#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/lu/lu.h"
#include "lapack/solve/csolve.h"
#include "runtime/core.h"

namespace qvn {

void CPOTRS(const char* uplo, const int64_t* n, const int64_t* nrhs, const float* a,
            const int64_t* lda, float* b, const int64_t* ldb, int64_t* info, int64_t) {
  *info = 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (solve_args_rejected("CPOTRS", upper || LSAME(uplo, "L"), n, nrhs, lda, ldb, 7, info)) return;
  if (*n == 0 || *nrhs == 0) return;
  const float one[2] = {1.0f, 0.0f};
  if (upper) {
    ctrsm_entry("Left", "Upper", "Conjugate transpose", "Non-unit", n, nrhs, one, a, lda, b, ldb);
    ctrsm_entry("Left", "Upper", "No transpose", "Non-unit", n, nrhs, one, a, lda, b, ldb);
  } else {
    ctrsm_entry("Left", "Lower", "No transpose", "Non-unit", n, nrhs, one, a, lda, b, ldb);
    ctrsm_entry("Left", "Lower", "Conjugate transpose", "Non-unit", n, nrhs, one, a, lda, b, ldb);
  }
}

}  // namespace qvn
