// The rank-1 (K = 1) dispatcher of SGEMM and the front end's forwarder to it.
#include "blas3/framework/level3.h"
#include "blas3/s/sgemm.h"
#include "runtime/dispatch.h"

#define QVN_SGEMM_K1_PARAMS                                                                   \
  (const char* transa, const char* transb, const int64_t* m, const int64_t* n,               \
   const float* alpha, const float* x, const int64_t* incx, const float* y,                  \
   const int64_t* incy, const float* beta, float* c, const int64_t* ldc)
#define QVN_SGEMM_K1_ARGS (transa, transb, m, n, alpha, x, incx, y, incy, beta, c, ldc)

namespace qvn {

QVN_DISPATCHER(sgemm_k1, void, QVN_SGEMM_K1_PARAMS, QVN_SGEMM_K1_ARGS)
QVN_DISPATCH_FORWARDER(sgemm_k1, true, QVN_SGEMM_K1_PARAMS, QVN_SGEMM_K1_ARGS)

}  // namespace qvn

#undef QVN_SGEMM_K1_PARAMS
#undef QVN_SGEMM_K1_ARGS
