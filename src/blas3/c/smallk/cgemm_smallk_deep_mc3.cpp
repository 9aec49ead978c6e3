// The small-K CGEMM kernels of the mc3 target for depths 7 to 10 (the
// others are in cgemm_smallk_mc3.cpp).
#include "blas3/c/smallk/cgemm_smallk.h"
#include "blas3/c/smallk/cgemm_smallk_body.h"

QVN_TARGET_NS_BEGIN

QVN_CGEMM_SMALLK_MEMBER(7, mc3, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(8, mc3, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(9, mc3, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(10, mc3, sum_form, false)

QVN_TARGET_NS_END
