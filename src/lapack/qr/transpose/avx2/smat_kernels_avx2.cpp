// Single-precision transpose and scale-copy kernels of the avx2 target.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_SMAT_KERNELS(avx2, tiled, smat_transpose_rec_scaled_avx2)

QVN_TARGET_NS_END
