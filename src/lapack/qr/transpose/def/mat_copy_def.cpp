// Scaled transpose-copy of the def target, both precisions: the variants and
// the fronts over this target's kernels.
#include "lapack/qr/transpose/mat_copy_front.h"

QVN_TARGET_NS_BEGIN

QVN_DMAT_COPY_MEMBERS(def)
QVN_SMAT_COPY_MEMBERS(def)

QVN_TARGET_NS_END
