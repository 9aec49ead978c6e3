// Single-complex triangular multiply (CTRMM) of the avx target: what its
// kernels add to the shared declarations of the recursive CTRMM
// (ctrmm_plan.h). Complex data are interleaved floats, real part first;
// sizes and leading dimensions count complex elements. Nothing here fuses a
// multiply with an add: every complex product is (pr*qr - pi*qi,
// pr*qi + pi*qr) with each real product and each sum rounded on its own,
// and conjugation flips the sign bit of the imaginary part.
//
// Side R, triangles of order 1 to 8 (ctrmm_right_small_*_avx): each result
// element is the sum over the columns k of B that feed it, in increasing k
// strictly from the left, the diagonal term in its place; the multipliers
// are op(A)(k, j)*alpha, or op(A)(k, j) as stored when alpha is exactly
// one. n = 1 goes to cscal_avx, and n = 2 with a unit diagonal and alpha
// one to caxpy_front.
//
// Side L leaves (ctrmm_case_left_*_avx): B := op(A)*B, alpha not read.
// Columns go in groups of four, then one at a time; the two paths associate
// some sums differently.
#pragma once

#include <cstdint>

#include "blas3/c/ctrmm_plan.h"

// The kernels' parameter list and its forwarding.
#define QVN_CTRMM_KERNEL_ARGS                                                                 \
  const char *diag, const int64_t *m, const int64_t *n, const float *alpha, const float *a, \
      const int64_t *lda, float *b, const int64_t *ldb
#define QVN_CTRMM_KERNEL_FWD diag, m, n, alpha, a, lda, b, ldb

namespace qvn {
namespace avx {
// The variant: the fifteen CTRMM arguments (side, uplo, transa, diag, m, n,
// alpha, A, lda, B, ldb and the four string lengths, which are not read).
void ctrmm_avx(const char* side, const char* uplo, const char* transa, const char* diag,
               const int64_t* m, const int64_t* n, const float* alpha, const float* a,
               const int64_t* lda, float* b, const int64_t* ldb, int32_t side_len,
               int32_t uplo_len, int32_t transa_len, int32_t diag_len);
}  // namespace avx
}  // namespace qvn
