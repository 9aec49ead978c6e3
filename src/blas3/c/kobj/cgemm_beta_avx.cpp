// C := beta*C of the avx target's single-complex paths: 256-bit vectors (four complex elements),
// unaligned accesses throughout.
#include "blas3/c/kobj/cgemm_kobj_layer.h"

QVN_TARGET_NS_BEGIN

void cgemm_beta_avx(QVN_GEMM_BETA_PARAMS(float)) {
  cgemm_beta_body<simd::f32x8, false>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END
