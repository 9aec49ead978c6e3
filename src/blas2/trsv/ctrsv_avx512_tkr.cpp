// CTRSV of the avx512_tkr target: the avx512 arithmetic with two accumulators per column
// and gathered strided sums in the upper transposed solves.
#include "blas2/trsv/ctrsv_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CTRSV_MEMBERS(avx512_tkr, ctrsv_k::cform::avx512_tkr)

QVN_TARGET_NS_END
