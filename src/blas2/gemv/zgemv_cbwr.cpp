// ZGEMV on SSE2 for the reproducibility mode (bitwise equal to zgemv_def): the driver and its six kernels.
#include "blas2/zgemv.h"
#include "blas2/gemv/zgemv_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_ZGEMV_BASE_MEMBERS(cbwr)
QVN_TARGET_NS_END
