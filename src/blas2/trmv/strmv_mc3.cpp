// STRMV kernel and driver of the mc3 target: orders fixed by the shape of the
// problem alone; it pairs the first row of an upper group and
// combines its strided partial sums as a tree, leftover rows ascending.
#include "blas2/sgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_sse_policies.h"

QVN_TARGET_NS_BEGIN

namespace {
using strmv_pol =
    trmv::sse_single<trmv::blk_seq_pair0, trmv::split16::never, simd::hs_halves, false>;
}

QVN_TRMV_REAL_MEMBERS(s, mc3, float, 32, strmv_pol)

QVN_TARGET_NS_END
