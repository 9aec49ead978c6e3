// ZGEMV on SSE2 for the def target: the driver and its six kernels.
#include "blas2/zgemv.h"
#include "blas2/gemv/zgemv_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_ZGEMV_BASE_MEMBERS(def)
QVN_TARGET_NS_END
