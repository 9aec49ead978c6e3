// CGEMV for the avx512_tkr target.
#include "blas2/gemv/cgemv_fma.h"

QVN_TARGET_NS_BEGIN
QVN_CGEMV_FMA_MEMBER(cgemv_avx512_tkr, cgemv_fma::plan_avx512<true>)
QVN_TARGET_NS_END
