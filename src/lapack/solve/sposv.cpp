// SPOSV: solves A*X = B for a real symmetric positive definite A by Cholesky
// factorisation (A = U**T*U or A = L*L**T), overwriting the UPLO triangle of
// A with the factor and B with X.
//
// Arguments (by address): UPLO ("U" or "L", either case: the triangle that
// holds A), N (order of A, rows of B), NRHS (columns of B), A, LDA, B, LDB,
// INFO, then the length of UPLO (not read).
// INFO: 0; -i when argument i is invalid (UPLO 1, N 2, NRHS 3, LDA 5, LDB 7),
// reported through XERBLA under "SPOSV " with A and B untouched; i > 0 when
// the leading minor of order i is not positive definite, B unchanged; -1002
// when the progress hook stopped the factorisation (no solve).
#include <algorithm>

#include "entry/diag.h"
#include "lapack/chol/chol.h"
#include "lapack/lapack.h"
#include "lapack/solve/solve.h"
#include "runtime/core.h"

namespace qvn {

void SPOSV(const char* uplo, const int64_t* n, const int64_t* nrhs, float* a, const int64_t* lda,
           float* b, const int64_t* ldb, int64_t* info, int64_t) {
  *info = 0;
  int64_t pos = 0;
  if (!LSAME(uplo, "U") && !LSAME(uplo, "L"))
    pos = 1;
  else if (*n < 0)
    pos = 2;
  else if (*nrhs < 0)
    pos = 3;
  else if (*lda < std::max<int64_t>(1, *n))
    pos = 5;
  else if (*ldb < std::max<int64_t>(1, *n))
    pos = 7;
  if (pos != 0) {
    *info = -pos;
    XERBLA("SPOSV ", &pos, 6);
    return;
  }
  spotrf_offload_front(uplo, n, a, lda, info);
  if (*info != 0) return;
  SPOTRS(uplo, n, nrhs, a, lda, b, ldb, info, 1);
}

}  // namespace qvn
