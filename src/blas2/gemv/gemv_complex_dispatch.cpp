// Dispatchers and forwarders of the complex GEMV families.
#include "blas2/cgemv.h"
#include "blas2/level2_complex.h"
#include "blas2/zgemv.h"
#include "runtime/dispatch.h"

namespace qvn {

#define QVN_XGEMV_ARGS (trans, m, n, alpha, a, lda, x, incx, beta, y, incy)
#define QVN_XGEMV_PARAMS(T)                                                                      \
  (const char* trans, const int64_t* m, const int64_t* n, const T* alpha, const T* a,             \
   const int64_t* lda, const T* x, const int64_t* incx, const T* beta, T* y, const int64_t* incy)

QVN_DISPATCHER(cgemv, void, QVN_XGEMV_PARAMS(float), QVN_XGEMV_ARGS)
QVN_DISPATCH_FORWARDER(cgemv, true, QVN_XGEMV_PARAMS(float), QVN_XGEMV_ARGS)
QVN_DISPATCHER(zgemv, void, QVN_XGEMV_PARAMS(double), QVN_XGEMV_ARGS)
QVN_DISPATCH_FORWARDER(zgemv, true, QVN_XGEMV_PARAMS(double), QVN_XGEMV_ARGS)

}  // namespace qvn

#undef QVN_XGEMV_ARGS
#undef QVN_XGEMV_PARAMS
