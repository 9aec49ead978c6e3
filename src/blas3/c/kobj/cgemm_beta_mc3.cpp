// C := beta*C of the mc3 target's single-complex paths: 128-bit vectors (two complex elements),
// unaligned accesses throughout.
#include "blas3/c/kobj/cgemm_kobj_layer.h"

QVN_TARGET_NS_BEGIN

void cgemm_beta_mc3(QVN_GEMM_BETA_PARAMS(float)) {
  cgemm_beta_body<simd::f32x4, false>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END
