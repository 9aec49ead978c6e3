// CTRMV of the avx512 target: fused complex products, eight-lane chunked
// dots (four lanes for the strided transpose).
#include "blas2/cgemv.h"
#include "blas2/trmv/trmv_complex_policies.h"
#include "blas2/trmv/trmv_driver.h"

QVN_TARGET_NS_BEGIN

QVN_CTRMV_MEMBERS(avx512, ctrmv::pol_avx512)

QVN_TARGET_NS_END
