// CGEMV for the avx2 target.
#include "blas2/gemv/cgemv_fma.h"

QVN_TARGET_NS_BEGIN
QVN_CGEMV_FMA_MEMBER(cgemv_avx2, cgemv_fma::plan_avx2)
QVN_TARGET_NS_END
