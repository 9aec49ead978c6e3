// The tridiagonal-reduction kernels of the mc target.
#include "blas2/trd/trd_kernels.h"

QVN_TARGET_NS_BEGIN

QVN_TRD_MEMBERS_OF(mc, four_lane, f32x4, false, 2, ssyr2_trd_cbwr_path_mc)

QVN_TARGET_NS_END
