// The internal GEMM entries (front ends) built so far, and the form the
// entry layer's wrappers call.
//
// DGEMM takes the thirteen GEMM arguments by address (see level3.h) and
// computes C := alpha*op(A)*op(B) + beta*C, choosing between GEMV, the
// rank-1 kernels and the DGEMM dispatcher by shape. It checks nothing.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {

void DGEMM(QVN_GEMM_PARAMS(double));

// DGEMM in the wrappers' front-end form (entry.h gemm_front_fn): untyped
// data and scalars, then the two letter lengths, which are not read.
void dgemm_front(QVN_GEMM_PARAMS(void), int64_t la, int64_t lb);

}  // namespace qvn
