// DTRMM case kernels of the reproducible mode: no loop looks at an address, so
// the results depend on the sizes and values alone.
#include "blas3/d/dtrmm_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_DTRMM_KERNEL_MEMBERS(cbwr, false)
QVN_TARGET_NS_END
