// The small-K ZGEMM kernels of the mc target (SSSE3 processors: one
// complex double to a 128-bit vector, the SSE3 add-subtract in every
// product), depths 1 to 6; depths 7 to 10 are in zgemm_smallk_deep_mc.cpp,
// so the two halves build in parallel. Depth 1 folds alpha into each
// column's op(B) value; every other depth multiplies the finished K-sum by
// alpha.
#include "blas3/framework/smallk_complex.h"
#include "blas3/z/smallk/zgemm_smallk.h"

QVN_TARGET_NS_BEGIN

QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k1_mc, double, 1, scale_b_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k2_mc, double, 2, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k3_mc, double, 3, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k4_mc, double, 4, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k5_mc, double, 5, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k6_mc, double, 6, sum_form, false)

QVN_TARGET_NS_END
