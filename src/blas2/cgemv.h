// The CGEMV members of every CPU target (y := alpha*op(A)*x + beta*y on
// single-complex data), each in its target's namespace. Callers outside the
// per-target code go through cgemv_dispatch / cgemv_call (level2_complex.h);
// the triangular and GEMM drivers of a target call their own member directly.
#pragma once

#include <cstdint>

#include "blas2/level2_complex.h"

namespace qvn {

// Kernels of the baseline members: the variant's own argument list (the
// driver passes beta as one and, for the unit kernels, increments of one).
using cgemv_kernel_fn = cgemv_sig;
// (The kernels read neither trans nor beta.)
#define QVN_CGEMV_KERNEL_PARAMS                                                          \
  [[maybe_unused]] const char *trans, const int64_t *m, const int64_t *n,                \
      const float *alpha, const float *a, const int64_t *lda, const float *x,            \
      const int64_t *incx, [[maybe_unused]] const float *beta, float *y, const int64_t *incy

// Kernels of the mc, mc3 and avx members: y += alpha*op(A)*x on unit-stride
// x and y; m and n are the rows and columns of the (sub)matrix a.
using cgemv_block_kernel_fn = void(const int64_t* m, const int64_t* n, const float* alpha,
                                   const float* a, const int64_t* lda, const float* x, float* y);

namespace def {
cgemv_sig cgemv_def;
cgemv_kernel_fn cgemv_kernel_n_unit_def, cgemv_kernel_t_unit_def, cgemv_kernel_c_unit_def;
cgemv_kernel_fn cgemv_kernel_n_strided_def, cgemv_kernel_t_strided_def, cgemv_kernel_c_strided_def;
}  // namespace def

namespace cbwr {
cgemv_sig cgemv_cbwr;
cgemv_kernel_fn cgemv_kernel_n_unit_cbwr, cgemv_kernel_t_unit_cbwr, cgemv_kernel_c_unit_cbwr;
cgemv_kernel_fn cgemv_kernel_n_strided_cbwr, cgemv_kernel_t_strided_cbwr,
    cgemv_kernel_c_strided_cbwr;
}  // namespace cbwr

namespace mc {
cgemv_sig cgemv_mc;
cgemv_block_kernel_fn cgemv_kernel_n_evenlda_mc, cgemv_kernel_n_oddlda_mc;
cgemv_block_kernel_fn cgemv_kernel_t_evenlda_mc, cgemv_kernel_t_oddlda_mc;
cgemv_block_kernel_fn cgemv_kernel_c_evenlda_mc, cgemv_kernel_c_oddlda_mc;
}  // namespace mc

namespace mc3 {
cgemv_sig cgemv_mc3;
cgemv_block_kernel_fn cgemv_kernel_n_evenlda_mc3, cgemv_kernel_n_oddlda_mc3;
cgemv_block_kernel_fn cgemv_kernel_t_evenlda_mc3, cgemv_kernel_t_oddlda_mc3;
cgemv_block_kernel_fn cgemv_kernel_c_evenlda_mc3, cgemv_kernel_c_oddlda_mc3;
}  // namespace mc3

namespace avx {
cgemv_sig cgemv_avx;
cgemv_block_kernel_fn cgemv_kernel_n_evenlda_avx, cgemv_kernel_n_oddlda_avx;
cgemv_block_kernel_fn cgemv_kernel_t_evenlda_avx, cgemv_kernel_t_oddlda_avx;
cgemv_block_kernel_fn cgemv_kernel_c_evenlda_avx, cgemv_kernel_c_oddlda_avx;
}  // namespace avx

namespace avx2 {
cgemv_sig cgemv_avx2;
}
namespace avx512 {
cgemv_sig cgemv_avx512;
}
namespace avx512_tkr {
cgemv_sig cgemv_avx512_tkr;
}

}  // namespace qvn
