// CTRSV of the mc3 target: the reproducible arithmetic, bit for bit.
#include "blas2/trsv/ctrsv_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CTRSV_MEMBERS(mc3, ctrsv_k::cform::cbwr)

QVN_TARGET_NS_END
