// The tridiagonal-reduction kernels of the avx target.
#include "blas2/trd/trd_kernels.h"

QVN_TARGET_NS_BEGIN

QVN_TRD_MEMBERS_OF(avx, eight_lane, f32x8, false, 2, ssyr2_trd_cbwr_path_avx)

QVN_TARGET_NS_END
