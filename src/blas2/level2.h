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

// ---- triangular matrix-vector product ---------------------------------------
// x := op(A)*x for an n-by-n triangle, through the blocked driver of this
// processor (chosen on the first call like the GEMV dispatchers). Arguments:
// uplo, trans, diag (option characters by address, first character read),
// n, a, lda, x, incx (64-bit integers by address; the address x is the
// lowest-addressed element), then the three option lengths by value, which
// are passed on and never read. Nothing is checked; n <= 0 does nothing.
void strmv_dispatch(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                    const float* a, const int64_t* lda, float* x, const int64_t* incx,
                    int64_t uplo_len, int64_t trans_len, int64_t diag_len);
void dtrmv_dispatch(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                    const double* a, const int64_t* lda, double* x, const int64_t* incx,
                    int64_t uplo_len, int64_t trans_len, int64_t diag_len);

// ---- SSYMV -------------------------------------------------------------------
// y := alpha*A*x + beta*y, A symmetric with only the triangle named by uplo
// referenced, through the variant of this processor (chosen on the first
// call as for GEMV). Arguments by address as in the standard SSYMV, then the
// length of the uplo string by value (callers pass 1; it is not read).
void SSYMV(const char* uplo, const int64_t* n, const float* alpha, const float* a,
           const int64_t* lda, const float* x, const int64_t* incx, const float* beta, float* y,
           const int64_t* incy, int32_t uplo_len);

}  // namespace qvn

// ---- rank-1 and rank-2 updates ------------------------------------------------
// Arguments all by address except the trailing length of uplo (by value,
// never read); integers 64-bit; vectors with increments (negative ones start
// at the far end, zero repeats the first element). Nothing is validated.
namespace qvn {

// A := alpha*x*y^T + A on the m x n matrix A, through the variant of this
// processor (chosen on the first call from the CPU type and, on def and mc,
// the reproducibility mode).
void sger_dispatch(const int64_t* m, const int64_t* n, const float* alpha, const float* x,
                   const int64_t* incx, const float* y, const int64_t* incy, float* a,
                   const int64_t* lda);
void dger_dispatch(const int64_t* m, const int64_t* n, const double* alpha, const double* x,
                   const int64_t* incx, const double* y, const int64_t* incy, double* a,
                   const int64_t* lda);
// The internal SGER and DGER entries of the LAPACK code: straight to the
// dispatchers.
void sger_entry(const int64_t* m, const int64_t* n, const float* alpha, const float* x,
                const int64_t* incx, const float* y, const int64_t* incy, float* a,
                const int64_t* lda);
void dger_entry(const int64_t* m, const int64_t* n, const double* alpha, const double* x,
                const int64_t* incx, const double* y, const int64_t* incy, double* a,
                const int64_t* lda);

// A := alpha*x*y^T + alpha*y*x^T + A on the triangle of the n x n symmetric A
// that uplo names ("U"/"u" upper, any other letter lower).
void ssyr2_dispatch(const char* uplo, const int64_t* n, const float* alpha, const float* x,
                    const int64_t* incx, const float* y, const int64_t* incy, float* a,
                    const int64_t* lda, int64_t uplo_len);

// Triangular solve with one right-hand side, op(A)*x = b in place (STRSV),
// through the blocked driver of this processor's target: uplo, trans, diag
// (characters by address), n, a, lda, x, incx, then the three option
// lengths by value (never read). x is the BLAS base address.
void strsv_dispatch(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                    const float* a, const int64_t* lda, float* x, const int64_t* incx,
                    int64_t uplo_len, int64_t trans_len, int64_t diag_len);

}  // namespace qvn

// ---- kernels of the tridiagonal reduction ---------------------------------------
// y := beta*y + alpha*A*x and A := alpha*x*y^T + alpha*y*x^T + A on one
// triangle, x and y contiguous, through the member of this processor
// (chosen on the first call from the CPU type alone). Arguments as in
// blas2/trd/trd.h: by address, then the uplo length by value, passed on
// unchanged.
namespace qvn {
void ssymv_trd_dispatch(const char* uplo, const int64_t* n, const int64_t* k, const float* alpha,
                        const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                        const float* beta, float* y, const int64_t* incy, int64_t uplo_len);
void ssyr2_trd_dispatch(const char* uplo, const int64_t* m, const int64_t* n, const float* alpha,
                        const float* x, const int64_t* incx, const float* y, const int64_t* incy,
                        float* a, const int64_t* lda, int64_t uplo_len);
}  // namespace qvn
