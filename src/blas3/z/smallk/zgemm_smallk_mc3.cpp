// The small-K ZGEMM kernels of the mc3 target (SSE4.2 processors; the
// 128-bit scheme of mc), depths 1 to 6; depths 7 to 10 are in
// zgemm_smallk_deep_mc3.cpp, so the two halves build in parallel. Depth 1
// folds alpha into each column's op(B) value; every other depth multiplies
// the finished K-sum by alpha.
#include "blas3/framework/smallk_complex.h"
#include "blas3/z/smallk/zgemm_smallk.h"

QVN_TARGET_NS_BEGIN

QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k1_mc3, double, 1, scale_b_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k2_mc3, double, 2, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k3_mc3, double, 3, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k4_mc3, double, 4, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k5_mc3, double, 5, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k6_mc3, double, 6, sum_form, false)

QVN_TARGET_NS_END
