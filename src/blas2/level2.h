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

// Triangular solve with one right-hand side, op(A)*x = b in place (STRSV),
// through the blocked driver of this processor's target: uplo, trans, diag
// (characters by address), n, a, lda, x, incx, then the three option
// lengths by value (never read). x is the BLAS base address.
void strsv_dispatch(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                    const float* a, const int64_t* lda, float* x, const int64_t* incx,
                    int64_t uplo_len, int64_t trans_len, int64_t diag_len);

}  // namespace qvn
