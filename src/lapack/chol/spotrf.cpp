// SPOTRF: recursive blocked Cholesky factorisation of a real symmetric
// positive definite matrix, A = U**T*U or A = L*L**T, with its two fronts.
//
// SPOTRF (UPLO, N, A, LDA, INFO, THREAD, OFFSET, length of UPLO), all by
// address, is the shared core of chol_blocked.h over the real services: it
// walks block rows (upper) or block columns (lower) of the tuned block size:
// a symmetric rank-k update of the diagonal block, the block factored by a
// nested call, then a product and a triangular solve for the
// rest of the block row or column. A call whose block size does not split it
// is a leaf: SPOTF2, then one progress report whose step is the index of the
// leaf's last column in the whole matrix (OFFSET holds the 0-based index of
// this call's first column; THREAD is read as a 32-bit thread number).
// Returns 1 when the progress hook asked to stop, else 0.
// INFO: 0, or the first column (within this call's block) whose pivot is not
// positive; the factorisation stops there.
//
// spotrf_recursive_front starts the core at offset 0 and turns a stop
// request into INFO = -1002; spotrf_recursive_entry clears INFO, does
// nothing for N = 0 and returns INFO.
#include <algorithm>
#include <cstring>

#include "blas3/s/sgemm.h"
#include "blas3/symmetric/symmetric.h"
#include "lapack/chol/chol.h"
#include "lapack/chol/chol_blocked.h"
#include "lapack/lu/lu.h"
#include "lapack/lapack.h"
#include "runtime/core.h"

namespace qvn {

namespace {

const int64_t k_spotrf_zero = 0;

// C := alpha*op(A)*op(A)**T + beta*C on one triangle; nothing to do for an
// empty C, or for beta = 1 with alpha = 0 or no inner dimension.
void syrk(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
          const float* alpha, const float* a, const int64_t* lda, const float* beta, float* c,
          const int64_t* ldc) {
  if (*n <= 0) return;
  if (*beta == 1.0f && (*alpha == 0.0f || *k <= 0)) return;
  ssyrk_dispatch(uplo, trans, n, k, alpha, a, lda, beta, c, ldc, 1, 1);
}

void spotrf_leaf(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info) {
  SPOTF2(uplo, n, a, lda, info, 1);
}

const float k_spotrf_minus_one = -1.0f, k_spotrf_one = 1.0f;
constexpr chol_blocked::policy k_spotrf_blocked = {
    "SPOTRF",    1,           "Transpose",         syrk,         SGEMM,
    strsm_entry, spotrf_leaf, &k_spotrf_minus_one, &k_spotrf_one};

}  // namespace

int64_t SPOTRF(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info,
               const void* progress_thread, const int64_t* column_offset, int64_t) {
  return chol_blocked::core<k_spotrf_blocked>(uplo, n, a, lda, info, progress_thread,
                                              column_offset);
}

int64_t spotrf_recursive_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* info, int64_t) {
  const int64_t stop = SPOTRF(uplo, n, a, lda, info, &k_spotrf_zero, &k_spotrf_zero, 1);
  if (stop != 0) *info = -1002;
  return stop;
}

int64_t spotrf_recursive_entry(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* info) {
  *info = 0;
  if (*n == 0) return 0;
  spotrf_recursive_front(uplo, n, a, lda, info, 1);
  return *info;
}

}  // namespace qvn
