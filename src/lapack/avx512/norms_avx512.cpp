// The matrix-norm variants of the avx512 target: each the shared template
// instantiated with this target's column-sum grouping and Frobenius update.
#include "lapack/clange_kernel.h"
#include "lapack/lange_kernel.h"
#include "lapack/slansy_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_LANGE_VARIANT(double, dlange_avx512, d_avx512)
QVN_LANGE_VARIANT(float, slange_avx512, s_avx512)
QVN_CLANGE_VARIANT(clange_avx512, c_avx512)
QVN_SLANSY_VARIANT(slansy_avx512, ssum::sixteen)

QVN_TARGET_NS_END
