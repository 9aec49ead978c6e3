// CTRSV of the def target: SSE2: plain products; the two-lane sums of the transposed
// solves first take a row singly when that brings the tested operand onto
// a 16-byte boundary, so their bits depend on where A and x lie.
#include "blas2/trsv/ctrsv_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CTRSV_MEMBERS(def, ctrsv_k::cform::def_mc)

QVN_TARGET_NS_END
