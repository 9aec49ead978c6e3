// The matrix-norm variants of the avx2 target: each the shared template
// instantiated with this target's column-sum grouping and Frobenius update.
#include "lapack/clange_kernel.h"
#include "lapack/lange_kernel.h"
#include "lapack/slansy_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_LANGE_VARIANT(double, dlange_avx2, d_avx2)
QVN_LANGE_VARIANT(float, slange_avx2, s_avx2)
QVN_CLANGE_VARIANT(clange_avx2, c_avx2)
QVN_SLANSY_VARIANT(slansy_avx2, ssum::eight_lane)

QVN_TARGET_NS_END
