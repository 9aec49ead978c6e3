// CTRSM of the def target (reproducibility mode OFF): the variant, the two
// block layers, the case kernels with the def split of their sums and the
// unblocked solver, bound to cgemm_def.
#include "blas3/c/ctrsm_twin.h"

QVN_TARGET_NS_BEGIN
QVN_CTRSM_ROAD(def, true)
QVN_TARGET_NS_END
