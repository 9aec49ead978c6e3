// Double-precision transpose and copy kernels of the avx target: tiled transpose and 2 x 2 loop nest.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_DMAT_KERNELS(avx, tiled, dmat_transpose_rec_scaled_avx, 512, 16, false)

QVN_TARGET_NS_END
