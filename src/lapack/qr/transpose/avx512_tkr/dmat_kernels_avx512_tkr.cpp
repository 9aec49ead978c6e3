// Double-precision transpose and copy kernels of the avx512_tkr target: tiled transpose and 2 x 2 loop nest.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_DMAT_KERNELS(avx512_tkr, tiled, dmat_transpose_rec_scaled_avx512_tkr, 2048, 64, true)

QVN_TARGET_NS_END
