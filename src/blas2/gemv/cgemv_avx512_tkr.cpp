// CGEMV for the avx512_tkr target.
#include "blas2/gemv/cgemv_fma.h"

QVN_TARGET_NS_BEGIN
void cgemv_avx512_tkr(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                     const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                     const float* beta, float* y, const int64_t* incy) {
  cgemv_fma::member<cgemv_fma::plan_avx512<true>>::run(trans, m, n, alpha, a, lda, x, incx, beta, y,
                                                      incy);
}
QVN_TARGET_NS_END
