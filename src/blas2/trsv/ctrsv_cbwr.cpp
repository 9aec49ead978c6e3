// CTRSV of the cbwr target: reproducible: plain products and two-lane sums with no address
// test, so the bits depend only on the values, nb and incx.
#include "blas2/trsv/ctrsv_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CTRSV_MEMBERS(cbwr, ctrsv_k::cform::cbwr)

QVN_TARGET_NS_END
