// Unpacked SGEMM of the avx2 target: 8-lane vectors, one per column and step;
// leftover rows one at a time; TN dot products 32 values per step in four
// accumulators, then vectors of 8, then single values.
#include "blas3/framework/l3x_nopack.h"
#include "blas3/s/avx2/sl3_setup_avx2.h"

QVN_TARGET_NS_BEGIN
using sgemm_nopack_policy = l3x::nopack_policy<simd::f32x8, 1, 0, 4, false>;
void sgemm_nopack_avx2(QVN_GEMM_PARAMS(float)) {
  l3x::gemm_nopack<sgemm_nopack_policy>(QVN_GEMM_FWD);
}
QVN_TARGET_NS_END
