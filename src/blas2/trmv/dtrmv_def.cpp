// DTRMV kernel and driver of the def target: the same orders as mc (a
// transposed dot splits at a 16-byte boundary of its reference element).
#include "blas2/dgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_sse_policies.h"

QVN_TARGET_NS_BEGIN

namespace {
using dtrmv_pol = trmv::sse_double<trmv::split16::at_boundary>;
}

QVN_TRMV_REAL_MEMBERS(d, def, double, 64, dtrmv_pol)

QVN_TARGET_NS_END
