// The recursive blocked Cholesky core shared by the real (SPOTRF) and the
// complex (CPOTRF) factorisations: one template over an element policy that
// names the routine, the width of an element and the services the core calls.
//
// The core walks block rows (upper) or block columns (lower) of the tuned
// block size: a rank-k update of the diagonal block by the finished blocks,
// the block factored by a nested call, then a product and a triangular solve
// for the rest of the block row or column. A call whose block size does not
// split it is a leaf: the unblocked routine, then one progress report whose
// step is the index of the leaf's last column in the whole matrix (OFFSET
// holds the 0-based index of this call's first column; THREAD is read as a
// 32-bit thread number). Returns 1 when the progress hook asked to stop,
// else 0. INFO: 0, or the first column (within this call's block) whose pivot
// is not positive; the walk stops there.
//
// Target-independent code: include only from baseline (non-target) files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "lapack/lapack.h"
#include "lapack/lu/lu.h"
#include "runtime/core.h"

namespace qvn {
namespace chol_blocked {

// op(A) letters and the services of one precision. Scalars are passed as the
// address of their first float; `gemm_alpha` and `one` are elements of the
// precision ((-1, -0) and (1, 0) for complex data).
struct policy {
  const char* name;            // routine name given to ILAENV and the progress hook
  int64_t width;               // floats per element
  const char* trans;           // "Transpose" or "Conjugate transpose"
  // Rank-k update of a triangle (real alpha and beta).
  void (*rank_k)(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
                 const float* alpha, const float* a, const int64_t* lda, const float* beta,
                 float* c, const int64_t* ldc);
  void (*gemm)(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
               const int64_t* k, const float* alpha, const float* a, const int64_t* lda,
               const float* b, const int64_t* ldb, const float* beta, float* c,
               const int64_t* ldc);
  void (*trsm)(const char* side, const char* uplo, const char* transa, const char* diag,
               const int64_t* m, const int64_t* n, const float* alpha, const float* a,
               const int64_t* lda, float* b, const int64_t* ldb);
  void (*leaf)(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info);
  const float* gemm_alpha;
  const float* one;
};

template <const policy& P>
int64_t core(const char* uplo, const int64_t* n_, float* a, const int64_t* lda_, int64_t* info,
             const void* progress_thread, const int64_t* column_offset) {
  *info = 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const int64_t n = *n_, lda = *lda_;
  const int64_t ispec = 1, none = -1;
  const int64_t nb = ILAENV(&ispec, P.name, uplo, n_, &none, &none, &none, 6, 1);
  if (nb <= 1 || nb >= n) {
    P.leaf(uplo, n_, a, lda_, info);
    int32_t thread, step;
    std::memcpy(&thread, progress_thread, 4);
    step = static_cast<int32_t>(static_cast<uint32_t>(n) +
                                static_cast<uint32_t>(*column_offset));
    return progress_notify(&thread, &step, P.name, 6) != 0 ? 1 : 0;
  }
  const float m1 = -1.0f, p1 = 1.0f;
  // A(i, j), 1-based.
  auto A = [&](int64_t i, int64_t j) { return a + P.width * ((i - 1) + (j - 1) * lda); };
  for (int64_t j = 1; j <= n; j += nb) {
    const int64_t jb = std::min(nb, n - j + 1), jm = j - 1, rest = n - j - jb + 1;
    const int64_t offset = j - 1 + *column_offset;
    if (upper) {
      P.rank_k("Upper", P.trans, &jb, &jm, &m1, A(1, j), lda_, &p1, A(j, j), lda_);
      if (core<P>("Upper", &jb, A(j, j), lda_, info, progress_thread, &offset) != 0) return 1;
      if (*info != 0) {
        *info += j - 1;
        return 0;
      }
      if (rest > 0) {
        P.gemm(P.trans, "No transpose", &jb, &rest, &jm, P.gemm_alpha, A(1, j), lda_,
               A(1, j + jb), lda_, P.one, A(j, j + jb), lda_);
        P.trsm("Left", "Upper", P.trans, "Non-unit", &jb, &rest, P.one, A(j, j), lda_,
               A(j, j + jb), lda_);
      }
    } else {
      P.rank_k("Lower", "No transpose", &jb, &jm, &m1, A(j, 1), lda_, &p1, A(j, j), lda_);
      if (core<P>("Lower", &jb, A(j, j), lda_, info, progress_thread, &offset) != 0) return 1;
      if (*info != 0) {
        *info += j - 1;
        return 0;
      }
      if (rest > 0) {
        P.gemm("No transpose", P.trans, &rest, &jb, &jm, P.gemm_alpha, A(j + jb, 1), lda_,
               A(j, 1), lda_, P.one, A(j + jb, j), lda_);
        P.trsm("Right", "Lower", P.trans, "Non-unit", &rest, &jb, P.one, A(j, j), lda_,
               A(j + jb, j), lda_);
      }
    }
  }
  return 0;
}

}  // namespace chol_blocked
}  // namespace qvn
