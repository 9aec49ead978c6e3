// DTRMM case kernels of the def target (reproducibility mode OFF): the vector loops step to a
// 16-byte boundary of B first, which regroups the sums of the transposed
// side-L kernels by the address of B.
#include "blas3/d/dtrmm_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_DTRMM_KERNEL_MEMBERS(def, true)
QVN_TARGET_NS_END
