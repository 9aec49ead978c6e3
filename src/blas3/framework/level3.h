// Level-3 BLAS: what other modules may call.
//
// Every GEMM routine below the front ends (dispatchers, per-target variants,
// unpacked kernels, blocked drivers) takes the thirteen GEMM arguments by
// address: transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc.
// Integers are 64-bit signed; only the first character of a letter is read,
// after clearing bit 0x20 (N: as stored; any other letter: transposed, and
// for complex data C: conjugate transposed). Complex scalars and elements
// are interleaved pairs, real part first; the pointers are then to the
// real type (float for c, double for z) and the dimensions count complex
// elements. The Fortran letter lengths are not part of the internal form.
#pragma once

#include <cstdint>

namespace qvn {


// The beta form: C := beta*C on the m by n matrix C (all by address).
#define QVN_GEMM_BETA_PARAMS(T) \
  const int64_t *m, const int64_t *n, const T *beta, T *c, const int64_t *ldc
template <class T>
using gemm_beta_sig = void(QVN_GEMM_BETA_PARAMS(T));

// The rank-1 (K = 1) form: C := alpha*x*y^T + beta*C for the m by n matrix
// C, x holding the m elements of op(A)'s only column (stride incx) and y
// the n elements of op(B)'s only row (stride incy); in the complex
// precisions x is conjugated when transa is C and y when transb is C.
template <class T>
using gemm_k1_sig = void(const char* transa, const char* transb, const int64_t* m,
                         const int64_t* n, const T* alpha, const T* x, const int64_t* incx,
                         const T* y, const int64_t* incy, const T* beta, T* c,
                         const int64_t* ldc);

// The thirteen GEMM parameters of element type T as every member names
// them, and the same names passed on: for the one-line definitions of
// forwarders, twins, drivers and kernel entries of every precision.
#define QVN_GEMM_PARAMS(T)                                                                 \
  const char *transa, const char *transb, const int64_t *m, const int64_t *n,            \
      const int64_t *k, const T *alpha, const T *a, const int64_t *lda, const T *b,      \
      const int64_t *ldb, const T *beta, T *c, const int64_t *ldc
#define QVN_GEMM_FWD transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc

template <class T>
using gemm_sig = void(QVN_GEMM_PARAMS(T));
// The double-precision spelling of the same list.
#define QVN_DGEMM_ARGS QVN_GEMM_PARAMS(double)
#define QVN_DGEMM_FWD QVN_GEMM_FWD

// The variant of this processor, chosen on the first call.
gemm_sig<float> sgemm_dispatch;
gemm_sig<double> dgemm_dispatch;
gemm_sig<float> cgemm_dispatch;
gemm_sig<double> zgemm_dispatch;

// The rank-1 calls of the front ends: straight to the K = 1 dispatcher of
// the precision.
gemm_k1_sig<float> sgemm_k1_call;
gemm_k1_sig<double> dgemm_k1_call;
gemm_k1_sig<float> cgemm_k1_call;
gemm_k1_sig<double> zgemm_k1_call;

}  // namespace qvn
