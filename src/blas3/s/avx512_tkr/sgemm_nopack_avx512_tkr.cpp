// Unpacked SGEMM of the avx512_tkr target: 16-lane vectors, two per column
// and step; 4 to 31 leftover rows under a mask, 1 to 3 one at a time; TN
// dot products 32 values per step in two accumulators, then vectors of 16,
// the last under a mask. It is also the stand-in of every entry of the
// direct driver's tables (see sl3_setup_avx512_tkr.h).
#include "blas3/framework/l3x_nopack.h"
#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"

QVN_TARGET_NS_BEGIN
using sgemm_nopack_policy = l3x::nopack_policy<simd::f32x16, 2, 4, 2, true>;
void sgemm_nopack_avx512_tkr(QVN_GEMM_PARAMS(float)) {
  l3x::gemm_nopack<sgemm_nopack_policy>(QVN_GEMM_FWD);
}
QVN_TARGET_NS_END
