// dgemm_beta_mc: C := beta*C, 128-bit SSE2, aligned loads and stores after a one-row peel.
#include "blas3/d/dgemm.h"
#include "blas3/framework/beta_body.h"

QVN_TARGET_NS_BEGIN

void dgemm_beta_mc(const int64_t* m, const int64_t* n, const double* beta, double* c,
                   const int64_t* ldc) {
  dgemm_beta_body<simd::f64x2, true>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END
