// Single-complex triangular multiply (CTRMM) of the avx target: the
// declarations baseline code and tests need; the definitions are compiled
// for avx. Complex data are interleaved floats, real part first; sizes and
// leading dimensions count complex elements. Nothing here fuses a multiply
// with an add: every complex product is (pr*qr - pi*qi, pr*qi + pi*qr) with
// each real product and each sum rounded on its own, and conjugation flips
// the sign bit of the imaginary part.
#pragma once

#include <cstdint>

namespace qvn {
namespace avx {

// The kernels' eight-argument form: diag, m, n, alpha, A, lda, B, ldb.
using ctrmm_kernel_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                              const float* alpha, const float* a, const int64_t* lda, float* b,
                              const int64_t* ldb);

// ---- side R, triangles of order 1 to 8 -------------------------------------------------------
// B := alpha*B*op(A) for the n by n triangle A and the m by n B, in place.
// "N" or "n" is a non-unit diagonal, any other letter a unit one. Each
// result element is the sum over the columns k of B that feed it, taken in
// increasing k strictly from the left, the diagonal term in its place; the
// multipliers are op(A)(k, j)*alpha, or op(A)(k, j) as stored when alpha is
// exactly one. n = 1 goes to cscal_avx, and n = 2 with a unit diagonal and
// alpha one to caxpy_front.
ctrmm_kernel_sig ctrmm_right_small_upper_n_avx;  // op(A) = A,   A upper
ctrmm_kernel_sig ctrmm_right_small_lower_n_avx;  // op(A) = A,   A lower
ctrmm_kernel_sig ctrmm_right_small_upper_t_avx;  // op(A) = A^T, A upper
ctrmm_kernel_sig ctrmm_right_small_lower_t_avx;  // op(A) = A^T, A lower
ctrmm_kernel_sig ctrmm_right_small_upper_c_avx;  // op(A) = A^H, A upper
ctrmm_kernel_sig ctrmm_right_small_lower_c_avx;  // op(A) = A^H, A lower

// ---- side L, the leaves of the left recursion (blocks of at most 8 rows) ------------------------
// B := op(A)*B for the m by m triangle A; alpha is not read. "U" or "u" is
// a unit diagonal, any other letter a non-unit one. Columns go in groups of
// four, then one at a time; the two paths associate some sums differently.
ctrmm_kernel_sig ctrmm_case_left_upper_n_avx;
ctrmm_kernel_sig ctrmm_case_left_upper_t_avx;
ctrmm_kernel_sig ctrmm_case_left_upper_c_avx;
ctrmm_kernel_sig ctrmm_case_left_lower_n_avx;
ctrmm_kernel_sig ctrmm_case_left_lower_t_avx;
ctrmm_kernel_sig ctrmm_case_left_lower_c_avx;

}  // namespace avx
}  // namespace qvn

// The kernels' parameter list and its forwarding.
#define QVN_CTRMM_KERNEL_ARGS                                                                 \
  const char *diag, const int64_t *m, const int64_t *n, const float *alpha, const float *a, \
      const int64_t *lda, float *b, const int64_t *ldb
#define QVN_CTRMM_KERNEL_FWD diag, m, n, alpha, a, lda, b, ldb
