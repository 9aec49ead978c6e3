// DTRMV kernel and driver of the mc3 target: orders fixed by the shape of the
// problem alone, the same bits as the reproducible kernel.
#include "blas2/dgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_sse_policies.h"

QVN_TARGET_NS_BEGIN

namespace {
using dtrmv_pol = trmv::sse_double<trmv::split16::never>;
}

QVN_TRMV_REAL_MEMBERS(d, mc3, double, 64, dtrmv_pol)

QVN_TARGET_NS_END
