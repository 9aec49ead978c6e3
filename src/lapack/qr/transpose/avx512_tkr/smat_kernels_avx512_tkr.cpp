// Single-precision transpose and scale-copy kernels of the avx512_tkr target.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_SMAT_KERNELS(avx512_tkr, tiled, smat_transpose_rec_scaled_avx512_tkr)

QVN_TARGET_NS_END
