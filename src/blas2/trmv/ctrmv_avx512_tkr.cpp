// CTRMV of the many-core target: fused complex products and eight-lane
// chunked dots at every stride.
#include "blas2/cgemv.h"
#include "blas2/trmv/trmv_complex_policies.h"
#include "blas2/trmv/trmv_driver.h"

QVN_TARGET_NS_BEGIN

QVN_CTRMV_MEMBERS(avx512_tkr, ctrmv::pol_avx512_tkr)

QVN_TARGET_NS_END
