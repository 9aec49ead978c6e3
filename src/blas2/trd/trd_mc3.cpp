// The tridiagonal-reduction kernels of the mc3 target.
#include "blas2/trd/trd_kernels.h"

QVN_TARGET_NS_BEGIN

QVN_TRD_MEMBERS_OF(mc3, four_lane, f32x4, false, 2, ssyr2_trd_cbwr_path_mc3)

QVN_TARGET_NS_END
