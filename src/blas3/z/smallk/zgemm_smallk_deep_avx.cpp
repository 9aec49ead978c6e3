// The small-K ZGEMM kernels of the avx target for depths 7 to 10 (the
// others are in zgemm_smallk_avx.cpp).
#include "blas3/framework/smallk_complex.h"
#include "blas3/z/smallk/zgemm_smallk.h"

QVN_TARGET_NS_BEGIN

QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k7_avx, double, 7, sum_form, true)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k8_avx, double, 8, sum_form, true)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k9_avx, double, 9, sum_form, true)
QVN_SMALLK_COMPLEX_MEMBER(zgemm_small_k10_avx, double, 10, sum_form, true)

QVN_TARGET_NS_END
