// The reproducible STRMV kernel and driver of the def and mc targets: SSE2
// only, every order fixed by the shape of the problem, never by an address.
#include "blas2/sgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_sse_policies.h"

QVN_TARGET_NS_BEGIN

namespace {
using strmv_pol = trmv::sse_single<trmv::blk_seq, trmv::split16::never, simd::hs_seq, true>;
}

QVN_TRMV_REAL_MEMBERS(s, cbwr, float, 32, strmv_pol)

QVN_TARGET_NS_END
