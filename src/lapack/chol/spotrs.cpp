// SPOTRS: solves A*X = B for a real symmetric positive definite A factored
// by SPOTRF (A = U**T*U or A = L*L**T), overwriting B with X.
//
// Arguments (by address): UPLO ("U" or "L", either case: the triangle that
// holds the factor), N (order), NRHS (columns of B), A (the factor, only its
// triangle and diagonal are read), LDA, B (N by NRHS, overwritten by X),
// LDB, INFO, then the length of UPLO (ignored).
// INFO: 0, or -i when argument i is invalid (UPLO 1, N 2, NRHS 3, LDA 5,
// LDB 7); the first invalid argument is reported through XERBLA under
// "SPOTRS" and B is left unchanged. A zero on the factor's diagonal is not
// tested: the triangular solves make of it what IEEE arithmetic does.
#include <algorithm>

#include "entry/diag.h"
#include "lapack/chol/chol.h"
#include "lapack/lapack.h"
#include "runtime/core.h"

namespace qvn {

void SPOTRS(const char* uplo, const int64_t* n, const int64_t* nrhs, const float* a,
            const int64_t* lda, float* b, const int64_t* ldb, int64_t* info, int64_t) {
  *info = 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const bool lower = LSAME(uplo, "L") != 0;
  if (solve_args_rejected("SPOTRS", upper || lower, n, nrhs, lda, ldb, 7, info)) return;
  if (*n == 0 || *nrhs == 0) return;
  const float one = 1.0f;
  if (upper) {
    strsm_entry("Left", "Upper", "Transpose", "Non-unit", n, nrhs, &one, a, lda, b, ldb);
    strsm_entry("Left", "Upper", "No transpose", "Non-unit", n, nrhs, &one, a, lda, b, ldb);
  } else {
    strsm_entry("Left", "Lower", "No transpose", "Non-unit", n, nrhs, &one, a, lda, b, ldb);
    strsm_entry("Left", "Lower", "Transpose", "Non-unit", n, nrhs, &one, a, lda, b, ldb);
  }
}

}  // namespace qvn
