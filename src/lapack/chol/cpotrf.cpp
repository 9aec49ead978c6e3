// CPOTRF: recursive blocked Cholesky factorisation of a Hermitian positive
// definite single-complex matrix, A = U**H*U or A = L*L**H, with its two
// fronts.
//
// CPOTRF (UPLO, N, A, LDA, INFO, THREAD, OFFSET, length of UPLO), all by
// address, is the shared core of chol_blocked.h (the one SPOTRF runs) over
// the complex services: a Hermitian rank-k update of each diagonal block, the
// block factored by a nested call, then a product with alpha (-1, -0) and a
// triangular solve with the conjugate transpose for the rest of the block row
// (upper) or column (lower). Leaves go through CPOTF2 and report progress
// under the name "CPOTRF". Returns 1 when the progress hook asked to stop.
// INFO: 0, or the first column (within this call's block) whose pivot is not
// positive; the factorisation stops there.
//
// cpotrf_recursive_front starts the core at offset 0 and turns a stop
// request into INFO = -1002; cpotrf_recursive_entry clears INFO, does nothing
// for N = 0 and returns INFO.
#include <cstdint>

#include "blas3/c/cgemm.h"
#include "blas3/symmetric/symmetric.h"
#include "lapack/chol/cchol.h"
#include "lapack/chol/chol_blocked.h"
#include "lapack/lapack.h"
#include "lapack/lu/lu.h"

namespace qvn {

namespace {

const int64_t k_cpotrf_zero = 0;

// C := alpha*op(A)*op(A)**H + beta*C on one triangle (real alpha and beta);
// nothing to do for an empty C, or for beta = 1 with alpha = 0 or no inner
// dimension (a NaN alpha or beta goes on).
void herk(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
          const float* alpha, const float* a, const int64_t* lda, const float* beta, float* c,
          const int64_t* ldc) {
  if (*n <= 0) return;
  if (*beta == 1.0f && (*alpha == 0.0f || *k <= 0)) return;
  cherk_dispatch(uplo, trans, n, k, alpha, a, lda, beta, c, ldc, 1, 1);
}

void cpotrf_leaf(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info) {
  CPOTF2(uplo, n, a, lda, info, 1);
}

const float k_cpotrf_minus_one[2] = {-1.0f, -0.0f}, k_cpotrf_one[2] = {1.0f, 0.0f};
constexpr chol_blocked::policy k_cpotrf_blocked = {
    "CPOTRF",    2,           "Conjugate transpose", herk,        CGEMM,
    ctrsm_entry, cpotrf_leaf, k_cpotrf_minus_one,    k_cpotrf_one};

}  // namespace

int64_t CPOTRF(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info,
               const void* progress_thread, const int64_t* column_offset, int64_t) {
  return chol_blocked::core<k_cpotrf_blocked>(uplo, n, a, lda, info, progress_thread,
                                              column_offset);
}

int64_t cpotrf_recursive_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* info, int64_t) {
  const int64_t stop = CPOTRF(uplo, n, a, lda, info, &k_cpotrf_zero, &k_cpotrf_zero, 1);
  if (stop != 0) *info = -1002;
  return stop;
}

int64_t cpotrf_recursive_entry(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* info) {
  *info = 0;
  if (*n == 0) return 0;
  cpotrf_recursive_front(uplo, n, a, lda, info, 1);
  return *info;
}

}  // namespace qvn
