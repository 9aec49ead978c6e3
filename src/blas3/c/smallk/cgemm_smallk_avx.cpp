// The small-K CGEMM kernels of the avx target (four complex singles to a
// 256-bit vector, then two, then one; no fused multiply-add), depths 1 to
// 6; depths 7 to 10 are in cgemm_smallk_deep_avx.cpp, so the two halves
// build in parallel. Depth 1 folds alpha into each column's op(B) value;
// every other depth multiplies the finished K-sum by alpha (template in
// cgemm_smallk_body.h).
#include "blas3/c/smallk/cgemm_smallk.h"
#include "blas3/c/smallk/cgemm_smallk_body.h"

QVN_TARGET_NS_BEGIN

QVN_CGEMM_SMALLK_MEMBER(1, avx, scale_b_form, true)
QVN_CGEMM_SMALLK_MEMBER(2, avx, sum_form, true)
QVN_CGEMM_SMALLK_MEMBER(3, avx, sum_form, true)
QVN_CGEMM_SMALLK_MEMBER(4, avx, sum_form, true)
QVN_CGEMM_SMALLK_MEMBER(5, avx, sum_form, true)
QVN_CGEMM_SMALLK_MEMBER(6, avx, sum_form, true)

QVN_TARGET_NS_END
