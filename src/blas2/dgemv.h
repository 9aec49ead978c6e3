// The DGEMV variants, one per CPU target, and the kernels that other code
// (tests) may call directly. Every variant has the internal GEMV argument
// list of level2.h: y := alpha*op(A)*x + beta*y.
//
// Kernels take their integers and alpha by address, compute only the product
// part (y += alpha*op(A)*x, never beta) and are called with m, n >= 1. A
// block of A is addressed by its first element; lda is that of the whole
// matrix.
#pragma once

#include <cstdint>

#define QVN_DGEMV_ARGS                                                                       \
  const char *trans, const int64_t *m, const int64_t *n, const double *alpha, const double *a, \
      const int64_t *lda, const double *x, const int64_t *incx, const double *beta, double *y,  \
      const int64_t *incy
// Contiguous x and y.
#define QVN_DGEMV_KERNEL_ARGS                                                             \
  const int64_t *m, const int64_t *n, const double *alpha, const double *a, const int64_t *lda, \
      const double *x, double *y
// One vector with its increment (x of the plain product, y of the transposed).
#define QVN_DGEMV_KERNEL_INC_ARGS                                                         \
  const int64_t *m, const int64_t *n, const double *alpha, const double *a, const int64_t *lda, \
      const double *x, const int64_t *inc, double *y

namespace qvn {
namespace avx512 {
void dgemv_avx512(QVN_DGEMV_ARGS);
void dgemv_kernel_n_avx512(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_t_avx512(QVN_DGEMV_KERNEL_ARGS);
}  // namespace avx512
namespace avx512_tkr {
void dgemv_avx512_tkr(QVN_DGEMV_ARGS);
void dgemv_kernel_n_avx512_tkr(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_t_avx512_tkr(QVN_DGEMV_KERNEL_ARGS);
}  // namespace avx512_tkr
namespace avx2 {
void dgemv_avx2(QVN_DGEMV_ARGS);
// x read with incx (negative: element 0 at x[(1 - n) * incx]).
void dgemv_kernel_n_avx2(QVN_DGEMV_KERNEL_INC_ARGS);
// y read and written with incy.
void dgemv_kernel_t_avx2(QVN_DGEMV_KERNEL_INC_ARGS);
}  // namespace avx2
namespace avx {
void dgemv_avx(QVN_DGEMV_ARGS);
// The reproducible path that dgemv_avx takes whenever the mode is not OFF.
void dgemv_cbwr_path_avx(QVN_DGEMV_ARGS);
void dgemv_kernel_n_evenlda_avx(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_n_oddlda_avx(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_t_evenlda_avx(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_t_oddlda_avx(QVN_DGEMV_KERNEL_ARGS);
}  // namespace avx
namespace mc3 {
void dgemv_mc3(QVN_DGEMV_ARGS);
void dgemv_kernel_n_evenlda_mc3(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_n_oddlda_mc3(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_t_evenlda_mc3(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_t_oddlda_mc3(QVN_DGEMV_KERNEL_ARGS);
}  // namespace mc3
namespace mc {
void dgemv_mc(QVN_DGEMV_ARGS);
// Need a, x and y on 8-byte boundaries; the even kernels need an even lda,
// the odd ones an odd lda.
void dgemv_kernel_n_evenlda_mc(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_n_oddlda_mc(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_t_evenlda_mc(QVN_DGEMV_KERNEL_ARGS);
void dgemv_kernel_t_oddlda_mc(QVN_DGEMV_KERNEL_ARGS);
}  // namespace mc
namespace def {
void dgemv_def(QVN_DGEMV_ARGS);
}  // namespace def
namespace cbwr {
void dgemv_cbwr(QVN_DGEMV_ARGS);
}  // namespace cbwr
}  // namespace qvn
