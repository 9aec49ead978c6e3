// The tridiagonal-reduction kernels of the avx512 target.
#include "blas2/trd/trd_kernels.h"

QVN_TARGET_NS_BEGIN

QVN_TRD_MEMBERS_OF(avx512, wide16, f32x16, true, 1, trd::sweep_body<trd::wide16>,
                   ssyr2_trd_cbwr_path_avx512)

QVN_TARGET_NS_END
