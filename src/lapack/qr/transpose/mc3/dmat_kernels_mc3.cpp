// Double-precision transpose and copy kernels of the mc3 target: page-blocked transpose.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_DMAT_KERNELS(mc3, paged, dmat_transpose_rec_scaled_mc3, 256, 16, false)

QVN_TARGET_NS_END
