// CTRMM of the reproducible mode (def and mc processors): the variant, the
// two block layers and the case kernels, whose sums are ordered by the
// sizes and flags alone, bound to cgemm_cbwr.
#include "blas3/c/ctrmm_twin.h"

QVN_TARGET_NS_BEGIN
QVN_CTRMM_ROAD(cbwr, false)
QVN_TARGET_NS_END
