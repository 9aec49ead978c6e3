// Level-2 BLAS: what other modules may call.
//
// The GEMV dispatchers and forwarders take the eleven GEMV arguments by
// address (trans, m, n, alpha, a, lda, x, incx, beta, y, incy); the length
// of the option string is never read and so is never passed. Integers are
// 64-bit; only the first character of trans is read.
#pragma once

#include <cstdint>

namespace qvn {

// y := alpha*op(A)*x + beta*y through the variant of this processor (chosen
// on the first call, from the CPU type and, on def and mc, the
// reproducibility mode).
void sgemv_dispatch(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                    const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                    const float* beta, float* y, const int64_t* incy);
void dgemv_dispatch(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                    const double* a, const int64_t* lda, const double* x, const int64_t* incx,
                    const double* beta, double* y, const int64_t* incy);

// The internal GEMV entries used by the GEMM front ends, level-2 and LAPACK
// code: straight to the dispatcher of the same precision.
void sgemv_call(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                const float* beta, float* y, const int64_t* incy);
void dgemv_call(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                const double* a, const int64_t* lda, const double* x, const int64_t* incx,
                const double* beta, double* y, const int64_t* incy);

// ---- SSYMV -------------------------------------------------------------------
// y := alpha*A*x + beta*y, A symmetric with only the triangle named by uplo
// referenced, through the variant of this processor (chosen on the first
// call as for GEMV). Arguments by address as in the standard SSYMV, then the
// length of the uplo string by value (callers pass 1; it is not read).
void SSYMV(const char* uplo, const int64_t* n, const float* alpha, const float* a,
           const int64_t* lda, const float* x, const int64_t* incx, const float* beta, float* y,
           const int64_t* incy, int32_t uplo_len);

}  // namespace qvn
