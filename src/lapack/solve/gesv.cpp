// SGESV, CGESV: solve A*X = B for a general square A (real, single complex)
// by LU factorisation with partial pivoting (A = P*L*U), overwriting A with
// the factors and B with X.
//
// Arguments (by address): N (order of A, rows of B), NRHS (columns of B),
// A (N by N), LDA, IPIV (N pivots out, 1-based), B, LDB, INFO. Single-complex
// data as the address of the first float.
// INFO: 0; -i when argument i is invalid (N 1, NRHS 2, LDA 4, LDB 7), reported
// through XERBLA under "SGESV " / "CGESV " with A, IPIV and B untouched;
// i > 0 when U(i,i) is exactly zero: the factors are complete, B is
// unchanged; -1002 when the progress hook stopped the factorisation (no
// solve).
#include <algorithm>

#include "entry/diag.h"
#include "lapack/chol/chol.h"
#include "lapack/lu/lu.h"
#include "lapack/solve/csolve.h"
#include "lapack/solve/solve.h"

namespace qvn {
namespace {

using gesv_factor_fn = void(const int64_t*, const int64_t*, float*, const int64_t*, int64_t*,
                            int64_t*);
using gesv_solve_fn = void(const char*, const int64_t*, const int64_t*, const float*,
                           const int64_t*, const int64_t*, float*, const int64_t*, int64_t*,
                           int64_t);

void gesv(const char* name, gesv_factor_fn* factor, gesv_solve_fn* solve, const int64_t* n,
          const int64_t* nrhs, float* a, const int64_t* lda, int64_t* ipiv, float* b,
          const int64_t* ldb, int64_t* info) {
  int64_t pos = 0;
  if (*n < 0)
    pos = 1;
  else if (*nrhs < 0)
    pos = 2;
  else if (*lda < std::max<int64_t>(1, *n))
    pos = 4;
  else if (*ldb < std::max<int64_t>(1, *n))
    pos = 7;
  if (pos != 0) {
    *info = -pos;
    XERBLA(name, &pos, 6);
    return;
  }
  *info = 0;
  factor(n, n, a, lda, ipiv, info);
  // A singular matrix or a stopped run: the factors (or what was done of
  // them) stay in A, and B is not solved against them.
  if (*info != 0) return;
  solve("No transpose", n, nrhs, a, lda, ipiv, b, ldb, info, 12);
}

}  // namespace

void SGESV(const int64_t* n, const int64_t* nrhs, float* a, const int64_t* lda, int64_t* ipiv,
           float* b, const int64_t* ldb, int64_t* info) {
  gesv("SGESV ", sgetrf_offload, SGETRS, n, nrhs, a, lda, ipiv, b, ldb, info);
}

void CGESV(const int64_t* n, const int64_t* nrhs, float* a, const int64_t* lda, int64_t* ipiv,
           float* b, const int64_t* ldb, int64_t* info) {
  gesv("CGESV ", cgetrf_offload, CGETRS, n, nrhs, a, lda, ipiv, b, ldb, info);
}

}  // namespace qvn
