// The tridiagonal-reduction kernels of the avx512_tkr target.
#include "blas2/trd/trd_kernels.h"

QVN_TARGET_NS_BEGIN

QVN_TRD_MEMBERS_OF(avx512_tkr, tkr16, f32x16, true, 2, trd::sweep_body<trd::tkr16>,
                   ssyr2_trd_cbwr_path_avx512_tkr)

QVN_TARGET_NS_END
