// The matrix-norm variants of the avx512_tkr target: each the shared template
// instantiated with this target's column-sum grouping and Frobenius update.
#include "lapack/clange_kernel.h"
#include "lapack/lange_kernel.h"
#include "lapack/slansy_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_LANGE_VARIANT(double, dlange_avx512_tkr, d_tkr)
QVN_LANGE_VARIANT(float, slange_avx512_tkr, s_tkr)
QVN_CLANGE_VARIANT(clange_avx512_tkr, c_avx512)
QVN_SLANSY_VARIANT(slansy_avx512_tkr, ssum::sixteen_tkr)

QVN_TARGET_NS_END
