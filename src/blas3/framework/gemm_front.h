// The internal GEMM entries (front ends) built so far, and the form the
// entry layer's wrappers call.
//
// DGEMM takes the thirteen GEMM arguments by address (see level3.h) and
// computes C := alpha*op(A)*op(B) + beta*C, choosing between GEMV, the
// rank-1 kernels and the DGEMM dispatcher by shape. It checks nothing.
#pragma once

#include <cstdint>

namespace qvn {

void DGEMM(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
           const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
           const double* b, const int64_t* ldb, const double* beta, double* c,
           const int64_t* ldc);

// DGEMM in the wrappers' front-end form (entry.h gemm_front_fn): untyped
// data and scalars, then the two letter lengths, which are not read.
void dgemm_front(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                 const int64_t* k, const void* alpha, const void* a, const int64_t* lda,
                 const void* b, const int64_t* ldb, const void* beta, void* c,
                 const int64_t* ldc, int64_t la, int64_t lb);

}  // namespace qvn
