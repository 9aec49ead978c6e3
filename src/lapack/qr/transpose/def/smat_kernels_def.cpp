// Single-precision transpose and scale-copy kernels of the def target.
#include "lapack/qr/transpose/mat_transpose_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_SMAT_KERNELS(def, basic, smat_transpose_rec_scaled_def)

QVN_TARGET_NS_END
