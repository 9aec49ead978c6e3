// The matrix-norm variants of the avx target: each the shared template
// instantiated with this target's column-sum grouping and Frobenius update.
#include "lapack/clange_kernel.h"
#include "lapack/lange_kernel.h"
#include "lapack/slansy_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_LANGE_VARIANT(double, dlange_avx, d_avx)
QVN_LANGE_VARIANT(float, slange_avx, s_avx)
QVN_CLANGE_VARIANT(clange_avx, c_avx)
QVN_SLANSY_VARIANT(slansy_avx, ssum::eight_lane)

QVN_TARGET_NS_END
