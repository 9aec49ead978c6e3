// The single-precision GEMM variant of the mc3 target and what it is made
// of (the kernel-object row and its kernel entry, the blocked driver and
// its strategy choice, the small-K selector). Declarations only;
// definitions are compiled for mc3 in sgemm_variant_mc3.cpp.
#pragma once

#include <cstdint>

#include "blas3/s/kobj/sl3_kobj.h"

namespace qvn {
namespace mc3 {

// C := alpha*op(A)*op(B) + beta*C (the thirteen GEMM arguments by address).
gemm_sig<float> sgemm_mc3;
// The blocked driver over the mc3 kernel object; strategy 0 takes
// sgemm_params_mc3: 2 (pack B) when one packed B block,
// 4*min(k, kb)*min(n, nb) bytes, exceeds 512 KiB, else 4 (B in place).
int32_t sgemm_blocked_mc3(QVN_GEMM_BLOCKED_PARAMS(float));
int32_t sgemm_params_mc3(QVN_GEMM_STRATEGY_PARAMS(float));
extern const skobj_row sl3_kobj_rows_mc3[1];
extern const int32_t sl3_kobj_row_index_mc3;
void sl3_kobj_init_mc3(skobj* obj);
// The kernel slot: the first 4*floor(m/4) rows to one four-row member (by
// the B mode, beta zero or not, C aligned or not), the 1 to 3 rows left to
// the leftover-row kernel with the mode passed on.
void sl3_ko_kernel_mc3(QVN_GEMM_PARAMS(float), float* scratch, int32_t mode);
gemm_sig<float> sgemm_small_k_select_mc3;

}  // namespace mc3
}  // namespace qvn
