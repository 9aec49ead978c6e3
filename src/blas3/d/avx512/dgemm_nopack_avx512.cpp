// Unpacked DGEMM of the avx512 target: 8-lane vectors, one per column and step; 5 to 7 leftover rows under a mask, 1 to 4 one at a time; TN dot products 32 values per step in four accumulators, then vectors of 8, the last under a mask.
#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3x_nopack.h"

QVN_TARGET_NS_BEGIN
using dgemm_nopack_policy = l3x::nopack_policy<simd::f64x8, 1, 5, 4, true>;
void dgemm_nopack_avx512(QVN_DGEMM_ARGS) { l3x::gemm_nopack<dgemm_nopack_policy>(QVN_DGEMM_FWD); }
QVN_TARGET_NS_END
