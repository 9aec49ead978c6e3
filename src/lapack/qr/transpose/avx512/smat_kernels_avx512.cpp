// Single-precision transpose and scale-copy kernels of the avx512 target.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_SMAT_KERNELS(avx512, tiled, ::qvn::avx::smat_transpose_rec_scaled_avx)

QVN_TARGET_NS_END
