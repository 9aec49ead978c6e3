// CTRSV of the avx512 target: fused products around a lead factor; 8-lane sums of
// 16-row steps with partial vectors at the end of each segment.
#include "blas2/trsv/ctrsv_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CTRSV_MEMBERS(avx512, ctrsv_k::cform::avx512)

QVN_TARGET_NS_END
