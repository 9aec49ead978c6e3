// CTRMV of the mc3 target: two lanes from the first row of every range, so
// the bits follow the arguments and values only.
#include "blas2/cgemv.h"
#include "blas2/trmv/trmv_complex_policies.h"
#include "blas2/trmv/trmv_driver.h"

QVN_TARGET_NS_BEGIN

namespace {
using ctrmv_pol = ctrmv::pol_plain<2, false, true, false>;
}

QVN_CTRMV_MEMBERS(mc3, ctrmv_pol)

QVN_TARGET_NS_END
