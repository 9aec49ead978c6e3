// The real GEMV dispatchers and their forwarders.
//
// A family's dispatcher exists once its line is in runtime/dispatch_table.h
// (its def variant is then built); until then neither it nor its forwarder
// is defined, so nothing refers to a variant that is not there.
#include "blas2/level2.h"
#include "runtime/dispatch.h"

#include "blas2/dgemv.h"
#if __has_include("blas2/sgemv.h")
#include "blas2/sgemv.h"
#endif

#define QVN_GEMV_PARAMS(T)                                                                    \
  (const char* trans, const int64_t* m, const int64_t* n, const T* alpha, const T* a,         \
   const int64_t* lda, const T* x, const int64_t* incx, const T* beta, T* y, const int64_t* incy)
#define QVN_GEMV_ARGS_PASSED (trans, m, n, alpha, a, lda, x, incx, beta, y, incy)

namespace qvn {

#ifdef QVN_DISPATCH_BUILT_dgemv
QVN_DISPATCHER(dgemv, void, QVN_GEMV_PARAMS(double), QVN_GEMV_ARGS_PASSED)
QVN_DISPATCH_FORWARDER(dgemv, true, QVN_GEMV_PARAMS(double), QVN_GEMV_ARGS_PASSED)
#endif

#ifdef QVN_DISPATCH_BUILT_sgemv
QVN_DISPATCHER(sgemv, void, QVN_GEMV_PARAMS(float), QVN_GEMV_ARGS_PASSED)
QVN_DISPATCH_FORWARDER(sgemv, true, QVN_GEMV_PARAMS(float), QVN_GEMV_ARGS_PASSED)
#endif

}  // namespace qvn

#undef QVN_GEMV_PARAMS
#undef QVN_GEMV_ARGS_PASSED
