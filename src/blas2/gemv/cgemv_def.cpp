// CGEMV for the generic SSE2 target.
#include "blas2/gemv/cgemv_base.h"

QVN_TARGET_NS_BEGIN
QVN_CGEMV_BASE_SET(def)
QVN_TARGET_NS_END
