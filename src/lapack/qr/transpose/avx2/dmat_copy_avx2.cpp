// Scaled transpose-copy of the avx2 target, double precision: the variant and
// the front over this target's kernels.
#include "lapack/qr/transpose/mat_copy_front.h"

QVN_TARGET_NS_BEGIN

QVN_DMAT_COPY_MEMBERS(avx2)

QVN_TARGET_NS_END
