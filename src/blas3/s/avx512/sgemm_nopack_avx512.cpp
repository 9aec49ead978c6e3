// Unpacked SGEMM of the avx512 target: 16-lane vectors, one per column and
// step; 5 to 15 leftover rows under a mask, 1 to 4 one at a time; TN dot
// products 32 values per step in two accumulators, then vectors of 16, the
// last under a mask (blas3/framework/l3x_nopack.h).
#include "blas3/framework/l3x_nopack.h"
#include "blas3/s/sl3x_members.h"

QVN_TARGET_NS_BEGIN
using sgemm_nopack_policy = l3x::nopack_policy<simd::f32x16, 1, 5, 2, true>;
void sgemm_nopack_avx512(QVN_GEMM_PARAMS(float)) { l3x::gemm_nopack<sgemm_nopack_policy>(QVN_GEMM_FWD); }
QVN_TARGET_NS_END
