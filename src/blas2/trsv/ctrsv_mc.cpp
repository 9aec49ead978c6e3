// CTRSV of the mc target: the def arithmetic (SSE3 code), the same bits as def in
// every case.
#include "blas2/trsv/ctrsv_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CTRSV_MEMBERS(mc, ctrsv_k::cform::def_mc)

QVN_TARGET_NS_END
