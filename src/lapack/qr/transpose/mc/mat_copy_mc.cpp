// Scaled transpose-copy of the mc target, both precisions: the variants and
// the fronts over this target's kernels.
#include "lapack/qr/transpose/mat_copy_front.h"

QVN_TARGET_NS_BEGIN

QVN_DMAT_COPY_MEMBERS(mc)
QVN_SMAT_COPY_MEMBERS(mc)

QVN_TARGET_NS_END
