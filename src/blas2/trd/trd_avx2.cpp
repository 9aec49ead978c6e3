// The tridiagonal-reduction kernels of the avx2 target.
#include "blas2/trd/trd_kernels.h"

QVN_TARGET_NS_BEGIN

QVN_TRD_MEMBERS_OF(avx2, eight_fused, f32x8, true, 2, ssyr2_trd_cbwr_path_avx2)

QVN_TARGET_NS_END
