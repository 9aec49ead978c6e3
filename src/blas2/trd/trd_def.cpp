// The tridiagonal-reduction kernels of the def target.
#include "blas2/trd/trd_kernels.h"

QVN_TARGET_NS_BEGIN

QVN_TRD_MEMBERS_OF(def, four_lane, f32x4, false, 2, trd::sweep_body<trd::four_lane>,
                   ssyr2_trd_cbwr_path_def)

QVN_TARGET_NS_END
