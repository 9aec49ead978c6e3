// SPOSV, CPOSV: solve A*X = B for a positive definite A (real symmetric,
// single-complex Hermitian) by Cholesky factorisation (A = U**H*U or
// A = L*L**H), overwriting the UPLO triangle of A with the factor and B
// with X.
//
// Arguments (by address): UPLO ("U" or "L", either case: the triangle that
// holds A), N (order of A, rows of B), NRHS (columns of B), A, LDA, B, LDB,
// INFO, then the length of UPLO (not read). Single-complex data as the
// address of the first float.
// INFO: 0; -i when argument i is invalid (UPLO 1, N 2, NRHS 3, LDA 5, LDB 7),
// reported through XERBLA under "SPOSV " / "CPOSV " with A and B untouched;
// i > 0 when the leading minor of order i is not positive definite, B
// unchanged; -1002 when the progress hook stopped the factorisation or the
// offload step computed nothing (no solve either way).
#include <algorithm>

#include "entry/diag.h"
#include "lapack/chol/cchol.h"
#include "lapack/chol/chol.h"
#include "lapack/lapack.h"
#include "lapack/solve/csolve.h"
#include "lapack/solve/solve.h"
#include "runtime/core.h"

namespace qvn {
namespace {

using posv_solve_fn = void(const char*, const int64_t*, const int64_t*, const float*,
                           const int64_t*, float*, const int64_t*, int64_t*, int64_t);

void spotrf_step(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                 int64_t* info) {
  spotrf_offload_front(uplo, n, a, lda, info);
}

void cpotrf_step(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                 int64_t* info) {
  cpotrf_offload(uplo, n, a, lda, info, 1);
}

void posv(const char* name, decltype(spotrf_step)* factor, posv_solve_fn* solve, const char* uplo,
          const int64_t* n, const int64_t* nrhs, float* a, const int64_t* lda, float* b,
          const int64_t* ldb, int64_t* info) {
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
    XERBLA(name, &pos, 6);
    return;
  }
  factor(uplo, n, a, lda, info);
  if (*info != 0) return;
  solve(uplo, n, nrhs, a, lda, b, ldb, info, 1);
}

}  // namespace

void SPOSV(const char* uplo, const int64_t* n, const int64_t* nrhs, float* a, const int64_t* lda,
           float* b, const int64_t* ldb, int64_t* info, int64_t) {
  posv("SPOSV ", spotrf_step, SPOTRS, uplo, n, nrhs, a, lda, b, ldb, info);
}

void CPOSV(const char* uplo, const int64_t* n, const int64_t* nrhs, float* a, const int64_t* lda,
           float* b, const int64_t* ldb, int64_t* info, int64_t) {
  posv("CPOSV ", cpotrf_step, CPOTRS, uplo, n, nrhs, a, lda, b, ldb, info);
}

}  // namespace qvn
