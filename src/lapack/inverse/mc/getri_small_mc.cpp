// The small-matrix inverse members of the mc target: every product and every
// sum rounded by itself.
#include "lapack/inverse/getri_small_kernel.h"

QVN_GETRI_SMALL_MEMBERS(mc, false, false)
