// The small-K CGEMM kernels of the mc target (SSSE3: two complex singles
// to a 128-bit vector, the SSE3 add-subtract in every product), depths 1
// to 6; depths 7 to 10 are in cgemm_smallk_deep_mc.cpp, so the two halves
// build in parallel. Depth 1 folds alpha into each column's op(B) value;
// every other depth multiplies the finished K-sum by alpha (template in
// cgemm_smallk_body.h).
#include "blas3/c/smallk/cgemm_smallk.h"
#include "blas3/c/smallk/cgemm_smallk_body.h"

QVN_TARGET_NS_BEGIN

QVN_CGEMM_SMALLK_MEMBER(1, mc, scale_b_form, false)
QVN_CGEMM_SMALLK_MEMBER(2, mc, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(3, mc, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(4, mc, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(5, mc, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(6, mc, sum_form, false)

QVN_TARGET_NS_END
