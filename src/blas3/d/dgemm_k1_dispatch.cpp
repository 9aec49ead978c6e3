// The rank-1 (K = 1) dispatcher of DGEMM and the front end's forwarder to it.
#include "blas3/framework/level3.h"
#include "blas3/d/dgemm.h"
#include "runtime/dispatch.h"

#define QVN_DGEMM_K1_PARAMS                                                                   \
  (const char* transa, const char* transb, const int64_t* m, const int64_t* n,               \
   const double* alpha, const double* x, const int64_t* incx, const double* y,               \
   const int64_t* incy, const double* beta, double* c, const int64_t* ldc)
#define QVN_DGEMM_K1_ARGS (transa, transb, m, n, alpha, x, incx, y, incy, beta, c, ldc)

namespace qvn {

QVN_DISPATCHER(dgemm_k1, void, QVN_DGEMM_K1_PARAMS, QVN_DGEMM_K1_ARGS)
QVN_DISPATCH_FORWARDER(dgemm_k1, true, QVN_DGEMM_K1_PARAMS, QVN_DGEMM_K1_ARGS)

}  // namespace qvn

#undef QVN_DGEMM_K1_PARAMS
#undef QVN_DGEMM_K1_ARGS
