// CTRSV of the avx target: plain products; four-lane sums over 8-row steps.
#include "blas2/trsv/ctrsv_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CTRSV_MEMBERS(avx, ctrsv_k::cform::avx)

QVN_TARGET_NS_END
