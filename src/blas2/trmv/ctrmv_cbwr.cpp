// The reproducible CTRMV of the def and mc targets: the mc3 orders with SSE2
// only, except that a lower unit group with a stride other than 1 adds the
// x term of its last row last.
#include "blas2/cgemv.h"
#include "blas2/trmv/trmv_complex_policies.h"
#include "blas2/trmv/trmv_driver.h"

QVN_TARGET_NS_BEGIN

namespace {
using ctrmv_pol = ctrmv::pol_plain<2, false, true, true>;
}

QVN_CTRMV_MEMBERS(cbwr, ctrmv_pol)

QVN_TARGET_NS_END
