// STRMV kernel and driver of the mc target: the reproducible orders, except
// that a transposed dot first steps single rows up to a 16-byte boundary of
// its reference element of A.
#include "blas2/sgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_sse_policies.h"

QVN_TARGET_NS_BEGIN

namespace {
using strmv_pol = trmv::sse_single<trmv::blk_seq, trmv::split16::at_boundary, simd::hs_seq, true>;
}

QVN_TRMV_REAL_MEMBERS(s, mc, float, 32, strmv_pol)

QVN_TARGET_NS_END
