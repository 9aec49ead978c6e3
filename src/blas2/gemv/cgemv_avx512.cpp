// CGEMV for the avx512 target.
#include "blas2/gemv/cgemv_fma.h"

QVN_TARGET_NS_BEGIN
QVN_CGEMV_FMA_MEMBER(cgemv_avx512, cgemv_fma::plan_avx512<false>)
QVN_TARGET_NS_END
