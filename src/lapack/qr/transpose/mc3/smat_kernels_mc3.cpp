// Single-precision transpose and scale-copy kernels of the mc3 target.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_SMAT_KERNELS(mc3, paged, smat_transpose_rec_scaled_mc3)

QVN_TARGET_NS_END
