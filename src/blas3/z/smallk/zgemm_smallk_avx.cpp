// The small-K ZGEMM kernels of the avx target (two complex doubles to a
// 256-bit vector, then one; no fused multiply-add), depths 1 to 6; depths
// 7 to 10 are in zgemm_smallk_deep_avx.cpp, so the two halves build in
// parallel. Depth 1 folds alpha into each column's op(B) value; every
// other depth multiplies the finished K-sum by alpha.
#include "blas3/framework/smallk_complex.h"
#include "blas3/z/smallk/zgemm_smallk.h"

QVN_TARGET_NS_BEGIN

QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k1_avx, double, 1, scale_b_form, true)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k2_avx, double, 2, sum_form, true)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k3_avx, double, 3, sum_form, true)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k4_avx, double, 4, sum_form, true)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k5_avx, double, 5, sum_form, true)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k6_avx, double, 6, sum_form, true)

QVN_TARGET_NS_END
