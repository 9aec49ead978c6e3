// dgemm_beta_avx: C := beta*C, 256-bit AVX, unaligned loads and stores.
#include "blas3/d/dgemm.h"
#include "blas3/framework/beta_body.h"

QVN_TARGET_NS_BEGIN

void dgemm_beta_avx(const int64_t* m, const int64_t* n, const double* beta, double* c,
                   const int64_t* ldc) {
  dgemm_beta_body<simd::f64x4, false>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END
