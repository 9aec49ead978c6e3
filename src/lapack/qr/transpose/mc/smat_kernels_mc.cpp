// Single-precision transpose and scale-copy kernels of the mc target.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_SMAT_KERNELS(mc, basic, smat_transpose_rec_scaled_mc)

QVN_TARGET_NS_END
