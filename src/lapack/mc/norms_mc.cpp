// The matrix-norm variants of the mc target: each the shared template
// instantiated with this target's column-sum grouping and Frobenius update.
#include "lapack/clange_kernel.h"
#include "lapack/lange_kernel.h"
#include "lapack/slansy_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_LANGE_VARIANT(double, dlange_mc, d_mc)
QVN_LANGE_VARIANT(float, slange_mc, s_mc)
QVN_CLANGE_VARIANT(clange_mc, c_mc)
QVN_SLANSY_VARIANT(slansy_mc, ssum::four_lane)

QVN_TARGET_NS_END
