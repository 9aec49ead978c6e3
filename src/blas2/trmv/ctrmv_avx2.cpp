// CTRMV of the avx2 target: fused complex products and four-lane dots.
#include "blas2/cgemv.h"
#include "blas2/trmv/trmv_complex_policies.h"
#include "blas2/trmv/trmv_driver.h"

QVN_TARGET_NS_BEGIN

QVN_CTRMV_MEMBERS(avx2, ctrmv::pol_avx2)

QVN_TARGET_NS_END
