// The reproducible DTRMV kernel and driver of the def and mc targets: SSE2
// only, every order fixed by the shape of the problem, never by an address.
#include "blas2/dgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_sse_policies.h"

QVN_TARGET_NS_BEGIN

namespace {
using dtrmv_pol = trmv::sse_double<trmv::split16::never>;
}

QVN_TRMV_REAL_MEMBERS(d, cbwr, double, 64, dtrmv_pol)

QVN_TARGET_NS_END
