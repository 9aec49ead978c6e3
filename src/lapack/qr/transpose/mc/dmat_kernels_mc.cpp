// Double-precision transpose and copy kernels of the mc target: scaled or plain recursion only.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_DMAT_KERNELS(mc, basic, dmat_transpose_rec_scaled_mc, 0, 16, false)

QVN_TARGET_NS_END
