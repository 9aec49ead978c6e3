// CGEMV for the mc target.
#include "blas2/gemv/cgemv_sse3.h"

QVN_TARGET_NS_BEGIN
QVN_CGEMV_SSE3_SET(mc, true)
QVN_TARGET_NS_END
