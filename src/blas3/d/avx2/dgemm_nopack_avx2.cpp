// Unpacked DGEMM of the avx2 target: 4-lane vectors, one per column and step; leftover rows one at a time; TN dot products 16 values per step in four accumulators, then vectors of 4, then single values.
#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3x_nopack.h"

QVN_TARGET_NS_BEGIN
using dgemm_nopack_policy = l3x::nopack_policy<simd::f64x4, 1, 0, 4, false>;
void dgemm_nopack_avx2(QVN_DGEMM_ARGS) { l3x::gemm_nopack<dgemm_nopack_policy>(QVN_DGEMM_FWD); }
QVN_TARGET_NS_END
