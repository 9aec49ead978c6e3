// The small-K CGEMM kernels of the avx target for depths 7 to 10 (the
// others are in cgemm_smallk_avx.cpp).
#include "blas3/c/smallk/cgemm_smallk.h"
#include "blas3/c/smallk/cgemm_smallk_body.h"

QVN_TARGET_NS_BEGIN

QVN_CGEMM_SMALLK_MEMBER(7, avx, sum_form, true)
QVN_CGEMM_SMALLK_MEMBER(8, avx, sum_form, true)
QVN_CGEMM_SMALLK_MEMBER(9, avx, sum_form, true)
QVN_CGEMM_SMALLK_MEMBER(10, avx, sum_form, true)

QVN_TARGET_NS_END
