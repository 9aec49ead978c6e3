// The rank-1 (K = 1) dispatcher of ZGEMM and the front end's forwarder to it.
#include "blas3/framework/level3.h"
#include "blas3/z/zgemm.h"
#include "runtime/dispatch.h"

#define QVN_ZGEMM_K1_PARAMS                                                                   \
  (const char* transa, const char* transb, const int64_t* m, const int64_t* n,               \
   const double* alpha, const double* x, const int64_t* incx, const double* y,               \
   const int64_t* incy, const double* beta, double* c, const int64_t* ldc)
#define QVN_ZGEMM_K1_ARGS (transa, transb, m, n, alpha, x, incx, y, incy, beta, c, ldc)

namespace qvn {

QVN_DISPATCHER(zgemm_k1, void, QVN_ZGEMM_K1_PARAMS, QVN_ZGEMM_K1_ARGS)
QVN_DISPATCH_FORWARDER(zgemm_k1, true, QVN_ZGEMM_K1_PARAMS, QVN_ZGEMM_K1_ARGS)

}  // namespace qvn

#undef QVN_ZGEMM_K1_PARAMS
#undef QVN_ZGEMM_K1_ARGS
