// Unpacked DGEMM of the avx512_tkr target: 8-lane vectors, two per column and step; 4 to 15 leftover rows in vectors under a mask, 1 to 3 one at a time; TN dot products 16 values per step in two accumulators, then vectors of 8, the last under a mask.
#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3x_nopack.h"

QVN_TARGET_NS_BEGIN
using dgemm_nopack_policy = l3x::nopack_policy<simd::f64x8, 2, 4, 2, true>;
void dgemm_nopack_avx512_tkr(QVN_DGEMM_ARGS) { l3x::gemm_nopack<dgemm_nopack_policy>(QVN_DGEMM_FWD); }
QVN_TARGET_NS_END
