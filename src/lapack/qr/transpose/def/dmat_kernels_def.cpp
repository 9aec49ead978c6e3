// Double-precision transpose and copy kernels of the def target: scaled or plain recursion only.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_DMAT_KERNELS(def, basic, dmat_transpose_rec_scaled_def, 0, 16, false)

QVN_TARGET_NS_END
