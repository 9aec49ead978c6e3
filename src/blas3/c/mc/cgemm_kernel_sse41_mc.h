// The micro-kernels of the second single-complex kernel-object row of the
// mc target (taken where SSE4.1 code may run; they themselves use SSE3 at
// most). Declarations for baseline code; compiled for mc.
//
// Packed A: slivers of 4 rows, `*lda` elements apart (16-byte aligned), 32
// bytes a step. Packed B: slivers of 2 columns, `*ldb` elements apart, 16
// bytes a step; an odd last column has a sliver of its own padded with a
// zero column. The depth is a multiple of 4. The main kernels copy each B
// sliver into the expansion buffer (16-byte aligned, 32 bytes a step) with
// every element twice. Every element of their rows becomes
// C + (sum ar*br - sum ai*bi, sum ar*bi + sum ai*br), the four sums kept
// apart over the depth and joined once.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {
namespace mc {

// m a multiple of 4. Aligned: C 16-byte aligned and ldc even.
void cgemm_kernel_sse41_mc(QVN_GEMM_PARAMS(float), float* expand);
void cgemm_kernel_sse41_unaligned_mc(QVN_GEMM_PARAMS(float), float* expand);
// The last 1 to 3 rows (one 4-row sliver): nothing unless m in 1..3, n > 0
// and mode 2. Each element is the chain re := (re + ar*br) - ai*bi,
// im := (im + ar*bi) + ai*br from +0 over the depth; C := sum when beta is
// zero, else C + sum.
void cgemm_kernel_sse41_tail_mc(QVN_GEMM_PARAMS(float), int32_t mode);

}  // namespace mc
}  // namespace qvn
