// CTRMM of the def target (reproducibility mode OFF): the variant, the two
// block layers and the case kernels (the left op-N and op-T ones pair their
// sums by the alignment of one address), bound to cgemm_def.
#include "blas3/c/ctrmm_twin.h"

QVN_TARGET_NS_BEGIN
QVN_CTRMM_ROAD(def, true)
QVN_TARGET_NS_END
