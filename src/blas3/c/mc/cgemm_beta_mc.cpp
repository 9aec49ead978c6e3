// C := beta*C of the mc target's single-complex paths: 128-bit vectors with
// aligned accesses after at most one lead element per column; a column off
// its 8-byte boundary goes element by element.
#include "blas3/c/kobj/cgemm_kobj_layer.h"

QVN_TARGET_NS_BEGIN

void cgemm_beta_mc(QVN_GEMM_BETA_PARAMS(float)) {
  cgemm_beta_body<simd::f32x4, true>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END
