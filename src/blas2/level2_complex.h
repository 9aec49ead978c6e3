// Complex general matrix-vector product: y := alpha*op(A)*x + beta*y for
// single-complex (CGEMV) and double-complex (ZGEMV) data.
//
// What other modules may call. Every variant, the dispatchers and the
// forwarders share one argument list of eleven addresses: trans, m, n,
// alpha, a, lda, x, incx, beta, y, incy. The Fortran length of trans is not
// part of the internal form: no variant reads it, and leaving it out means no
// call ever passes more arguments than its callee declares.
//
// Data: complex elements are interleaved pairs (real part first) of floats
// (CGEMV) or doubles (ZGEMV); lda, incx and incy count complex elements.
// Integers are 64-bit and passed by address. Only the first character of
// trans counts: N/n is A, T/t is A^T, every other character is A^H.
//
// Preconditions (the callers' duty, never checked): m, n >= 0,
// lda >= max(1, m), incx and incy non-zero, y overlapping neither A, x,
// alpha nor beta.
//
// The per-target members are declared in blas2/cgemv.h and blas2/zgemv.h.
#pragma once

#include <cstdint>

namespace qvn {

using cgemv_sig = void(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                      const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                      const float* beta, float* y, const int64_t* incy);
using zgemv_sig = void(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                      const double* a, const int64_t* lda, const double* x, const int64_t* incx,
                      const double* beta, double* y, const int64_t* incy);

// The variant for this processor, chosen on the first call.
cgemv_sig cgemv_dispatch;
zgemv_sig zgemv_dispatch;

// Front doors of the GEMM front ends and level-2 callers: straight to the
// dispatcher of the same precision.
cgemv_sig cgemv_call;
zgemv_sig zgemv_call;

// x := op(A)*x for an n-by-n single-complex triangle through the blocked
// CTRMV driver of this processor (chosen on the first call): uplo, trans
// (N/n, T/t, anything else the conjugate transpose), diag, n, a, lda, x,
// incx by address, then the three option lengths by value, never read.
void ctrmv_dispatch(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                    const float* a, const int64_t* lda, float* x, const int64_t* incx,
                    int64_t uplo_len, int64_t trans_len, int64_t diag_len);

}  // namespace qvn

namespace qvn {

// A := alpha*x*y^H + A on the m x n single-complex matrix A (m, n, alpha, x,
// incx, y, incy, a, lda, all by address), through the variant of this
// processor; cgerc_entry is the internal entry of the LAPACK code, straight
// to the dispatcher.
void cgerc_dispatch(const int64_t* m, const int64_t* n, const float* alpha, const float* x,
                    const int64_t* incx, const float* y, const int64_t* incy, float* a,
                    const int64_t* lda);
void cgerc_entry(const int64_t* m, const int64_t* n, const float* alpha, const float* x,
                 const int64_t* incx, const float* y, const int64_t* incy, float* a,
                 const int64_t* lda);


// Triangular solve with one right-hand side for single-complex data,
// op(A)*x = b in place (CTRSV), through the blocked driver of this
// processor's target: uplo, trans, diag (characters by address; trans N, T
// or C), n, a, lda, x, incx, then the three option lengths by value (never
// read). x is the BLAS base address; lda and incx count complex elements.
void ctrsv_dispatch(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                    const float* a, const int64_t* lda, float* x, const int64_t* incx,
                    int64_t uplo_len, int64_t trans_len, int64_t diag_len);

}  // namespace qvn
