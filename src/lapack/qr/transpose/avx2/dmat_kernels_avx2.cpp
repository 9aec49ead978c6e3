// Double-precision transpose and copy kernels of the avx2 target: tiled transpose and 2 x 2 loop nest.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_DMAT_KERNELS(avx2, tiled, dmat_transpose_rec_scaled_avx2, 512, 32, false)

QVN_TARGET_NS_END
