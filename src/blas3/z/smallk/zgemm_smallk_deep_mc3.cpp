// The small-K ZGEMM kernels of the mc3 target for depths 7 to 10 (the
// others are in zgemm_smallk_mc3.cpp).
#include "blas3/framework/smallk_complex.h"
#include "blas3/z/smallk/zgemm_smallk.h"

QVN_TARGET_NS_BEGIN

QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k7_mc3, double, 7, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k8_mc3, double, 8, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k9_mc3, double, 9, sum_form, false)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k10_mc3, double, 10, sum_form, false)

QVN_TARGET_NS_END
