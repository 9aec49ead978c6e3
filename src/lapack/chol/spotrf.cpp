// SPOTRF: recursive blocked Cholesky factorisation of a real symmetric
// positive definite matrix, A = U**T*U or A = L*L**T, with its two fronts.
//
// SPOTRF (UPLO, N, A, LDA, INFO, THREAD, OFFSET, length of UPLO), all by
// address: walks block rows (upper) or block columns (lower) of the tuned
// block size: a symmetric rank-k update of the diagonal block, the block
// factored by a nested call, then a product and a triangular solve for the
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
#include "lapack/lu/lu.h"
#include "lapack/lapack.h"
#include "runtime/core.h"

namespace qvn {

namespace {

const int64_t k_zero = 0;
int32_t notify(const int32_t* thread, const int32_t* step) {
  return progress_notify(thread, step, "SPOTRF", 6);
}

// C := alpha*op(A)*op(A)**T + beta*C on one triangle; nothing to do for an
// empty C, or for beta = 1 with alpha = 0 or no inner dimension.
void syrk(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
          const float* alpha, const float* a, const int64_t* lda, const float* beta, float* c,
          const int64_t* ldc) {
  if (*n <= 0) return;
  if (*beta == 1.0f && (*alpha == 0.0f || *k <= 0)) return;
  ssyrk_dispatch(uplo, trans, n, k, alpha, a, lda, beta, c, ldc, 1, 1);
}

}  // namespace

int64_t SPOTRF(const char* uplo, const int64_t* n_, float* a, const int64_t* lda_, int64_t* info,
               const void* progress_thread, const int64_t* column_offset, int64_t) {
  *info = 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const int64_t n = *n_, lda = *lda_;
  const int64_t one = 1, none = -1;
  const int64_t nb = ILAENV(&one, "SPOTRF", uplo, n_, &none, &none, &none, 6, 1);
  if (nb <= 1 || nb >= n) {
    SPOTF2(uplo, n_, a, lda_, info, 1);
    int32_t thread, step;
    std::memcpy(&thread, progress_thread, 4);
    step = static_cast<int32_t>(n + *column_offset);
    return notify(&thread, &step) != 0 ? 1 : 0;
  }
  const float m1 = -1.0f, p1 = 1.0f;
  auto A = [&](int64_t i, int64_t j) { return a + (i - 1) + (j - 1) * lda; };  // 1-based
  for (int64_t j = 1; j <= n; j += nb) {
    const int64_t jb = std::min(nb, n - j + 1), jm = j - 1, rest = n - j - jb + 1;
    const int64_t offset = j - 1 + *column_offset;
    if (upper) {
      syrk("Upper", "Transpose", &jb, &jm, &m1, A(1, j), lda_, &p1, A(j, j), lda_);
      if (SPOTRF("Upper", &jb, A(j, j), lda_, info, progress_thread, &offset, 1) != 0) return 1;
      if (*info != 0) {
        *info += j - 1;
        return 0;
      }
      if (rest > 0) {
        SGEMM("Transpose", "No transpose", &jb, &rest, &jm, &m1, A(1, j), lda_, A(1, j + jb), lda_,
              &p1, A(j, j + jb), lda_);
        strsm_entry("Left", "Upper", "Transpose", "Non-unit", &jb, &rest, &p1, A(j, j), lda_,
                    A(j, j + jb), lda_);
      }
    } else {
      syrk("Lower", "No transpose", &jb, &jm, &m1, A(j, 1), lda_, &p1, A(j, j), lda_);
      if (SPOTRF("Lower", &jb, A(j, j), lda_, info, progress_thread, &offset, 1) != 0) return 1;
      if (*info != 0) {
        *info += j - 1;
        return 0;
      }
      if (rest > 0) {
        SGEMM("No transpose", "Transpose", &rest, &jb, &jm, &m1, A(j + jb, 1), lda_, A(j, 1), lda_,
              &p1, A(j + jb, j), lda_);
        strsm_entry("Right", "Lower", "Transpose", "Non-unit", &rest, &jb, &p1, A(j, j), lda_,
                    A(j + jb, j), lda_);
      }
    }
  }
  return 0;
}

int64_t spotrf_recursive_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* info, int64_t) {
  const int64_t stop = SPOTRF(uplo, n, a, lda, info, &k_zero, &k_zero, 1);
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
