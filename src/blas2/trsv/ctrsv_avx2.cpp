// CTRSV of the avx2 target: fused products (F1 or F2 as each loop fixes); four-lane
// sums over 8-row steps.
#include "blas2/trsv/ctrsv_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CTRSV_MEMBERS(avx2, ctrsv_k::cform::avx2)

QVN_TARGET_NS_END
