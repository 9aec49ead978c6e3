// Double-precision transpose and copy kernels of the avx512 target: tiled transpose and 2 x 2 loop nest (the scaled recursion is the avx one).
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_DMAT_KERNELS(avx512, tiled, ::qvn::avx::dmat_transpose_rec_scaled_avx, 2048, 64, true)

QVN_TARGET_NS_END
