// CTRMV of the mc target: two lanes after a peel of one row to a 16-byte
// boundary of the group's reference column, so the transposed bits follow
// the alignment of A.
#include "blas2/cgemv.h"
#include "blas2/trmv/trmv_complex_policies.h"
#include "blas2/trmv/trmv_driver.h"

QVN_TARGET_NS_BEGIN

namespace {
using ctrmv_pol = ctrmv::pol_plain<2, true, false, false>;
}

QVN_CTRMV_MEMBERS(mc, ctrmv_pol)

QVN_TARGET_NS_END
