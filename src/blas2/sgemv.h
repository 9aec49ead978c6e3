// SGEMV: the single-precision variants of y := alpha*op(A)*x + beta*y, one
// per CPU target, their inner kernels, and the scalar reference programs
// that fix each variant's order of rounding.
//
// Every variant takes the eleven GEMV arguments by address (trans, m, n,
// alpha, a, lda, x, incx, beta, y, incy); the never-read length of trans is
// not part of the internal form, so every caller passes exactly what the
// callee declares.
#pragma once

#include <cstdint>

namespace qvn {

using sgemv_fn = void (*)(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                          const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                          const float* beta, float* y, const int64_t* incy);

#define QVN_SGEMV_ARGS                                                                       \
  const char *trans, const int64_t *m, const int64_t *n, const float *alpha, const float *a, \
      const int64_t *lda, const float *x, const int64_t *incx, const float *beta, float *y,  \
      const int64_t *incy

namespace avx512 {
void sgemv_avx512(QVN_SGEMV_ARGS);
}

namespace avx512_tkr {
void sgemv_avx512_tkr(QVN_SGEMV_ARGS);
// y(0..m-1) += alpha*A*x(0..n-1) and y(0..n-1) += alpha*A^T*x(0..m-1), x and
// y contiguous, m and n at least 1.
void sgemv_kernel_n_avx512_tkr(const int64_t* m, const int64_t* n, const float* alpha,
                               const float* a, const int64_t* lda, const float* x, float* y);
void sgemv_kernel_t_avx512_tkr(const int64_t* m, const int64_t* n, const float* alpha,
                               const float* a, const int64_t* lda, const float* x, float* y);
}  // namespace avx512_tkr

namespace avx2 {
void sgemv_avx2(QVN_SGEMV_ARGS);
// N: y contiguous, x read with incx over n elements. T: x contiguous, y read
// and written with incy over n elements. Negative increments start at the far
// end of the stored data.
void sgemv_kernel_n_avx2(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, const float* x, const int64_t* incx, float* y);
void sgemv_kernel_t_avx2(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                         const int64_t* lda, const float* x, const int64_t* incy, float* y);
}  // namespace avx2

namespace avx {
void sgemv_avx(QVN_SGEMV_ARGS);
void sgemv_cbwr_path_avx(QVN_SGEMV_ARGS);
}  // namespace avx

namespace mc3 {
void sgemv_mc3(QVN_SGEMV_ARGS);
void sgemv_cbwr_path_mc3(QVN_SGEMV_ARGS);
}  // namespace mc3

namespace mc {
void sgemv_mc(QVN_SGEMV_ARGS);
}

namespace def {
void sgemv_def(QVN_SGEMV_ARGS);
}

namespace cbwr {
void sgemv_cbwr(QVN_SGEMV_ARGS);
}

// ---- reference programs (baseline code) ---------------------------------------------
// Each performs, element by element, the rounding sequence of one arithmetic
// form; the vector members must match them bit for bit.
namespace ref {

// The unfused W-lane design shared by def, mc, mc3, avx and the reproducible
// paths. peel: vector steps start at a (4W)-byte boundary of a reference
// address; in_place: strided vectors are walked in place (def, mc, cbwr),
// otherwise a strided y is staged (mc3, avx and their reproducible paths).
struct sgemv_unfused_plan {
  int w;
  bool peel;
  bool in_place;
};
void sgemv_unfused(const sgemv_unfused_plan& plan, QVN_SGEMV_ARGS);

void sgemv_avx512(QVN_SGEMV_ARGS);
// The many-core variant; staged calls of the transposed product add one
// fused update per row block of 1000.
void sgemv_avx512_tkr(QVN_SGEMV_ARGS);
// buffered: the staging buffer was obtained (false gives the direct loops).
void sgemv_avx2(bool buffered, QVN_SGEMV_ARGS);

}  // namespace ref

}  // namespace qvn
