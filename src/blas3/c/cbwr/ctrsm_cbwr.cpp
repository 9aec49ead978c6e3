// CTRSM of the reproducible mode (def and mc processors): the variant, the
// two block layers, the case kernels whose sums are split by counts alone
// and the unblocked solver, bound to cgemm_cbwr.
#include "blas3/c/ctrsm_twin.h"

QVN_TARGET_NS_BEGIN
QVN_CTRSM_ROAD(cbwr, false)
QVN_TARGET_NS_END
