// CTRMV of the def target: the mc orders, except that a lower unit group with
// a stride other than 1 adds the x term of its last row last.
#include "blas2/cgemv.h"
#include "blas2/trmv/trmv_complex_policies.h"
#include "blas2/trmv/trmv_driver.h"

QVN_TARGET_NS_BEGIN

namespace {
using ctrmv_pol = ctrmv::pol_plain<2, true, false, true>;
}

QVN_CTRMV_MEMBERS(def, ctrmv_pol)

QVN_TARGET_NS_END
