// The TRMV dispatchers: the driver of this processor's target, chosen on the
// first call, gets all eleven arguments unchanged.
#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "blas2/trmv/trmv.h"
#include "runtime/dispatch.h"

#define QVN_TRMV_ARGS_PASSED (uplo, trans, diag, n, a, lda, x, incx, uplo_len, trans_len, diag_len)

namespace qvn {

QVN_DISPATCHER(strmv, void, (QVN_TRMV_PARAMS(float)), QVN_TRMV_ARGS_PASSED)
QVN_DISPATCHER(dtrmv, void, (QVN_TRMV_PARAMS(double)), QVN_TRMV_ARGS_PASSED)
QVN_DISPATCHER(ctrmv, void, (QVN_TRMV_PARAMS(float)), QVN_TRMV_ARGS_PASSED)

}  // namespace qvn

#undef QVN_TRMV_ARGS_PASSED
