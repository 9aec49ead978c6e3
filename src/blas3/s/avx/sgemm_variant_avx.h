// The single-precision GEMM variant of the avx target and what it is made
// of (the kernel-object row and its kernel entry, the blocked driver, the
// two small-shape selectors). Declarations only; definitions are compiled
// for avx in sgemm_variant_avx.cpp.
#pragma once

#include <cstdint>

#include "blas3/s/kobj/sl3_kobj.h"

namespace qvn {
namespace avx {

// C := alpha*op(A)*op(B) + beta*C (the thirteen GEMM arguments by address).
gemm_sig<float> sgemm_avx;
// The blocked driver over the avx kernel object (strategy 0 or 2: both
// operands packed; any other code returns 1 with C untouched).
int32_t sgemm_blocked_avx(QVN_GEMM_BLOCKED_PARAMS(float));
// The row (one) and the index word that follows it.
extern const skobj_row sl3_kobj_rows_avx[1];
extern const int32_t sl3_kobj_row_index_avx;
void sl3_kobj_init_avx(skobj* obj);
// The kernel slot: whole 8-row panels to the micro-kernels (the storing one
// when *beta compares equal to 0), the 1 to 7 rows left to the edge-row
// kernel with the mode passed on.
void sl3_ko_kernel_avx(QVN_GEMM_PARAMS(float), float* scratch, int32_t mode);
// The unpacked small-shape kernels by beta class, letters and the fixed
// 6 x 6 depth-6 shape; the small-K kernels by depth (1 .. 10, any other
// depth returns).
gemm_sig<float> sgemm_fixed6_select_avx;
gemm_sig<float> sgemm_small_k_select_avx;

}  // namespace avx
}  // namespace qvn
