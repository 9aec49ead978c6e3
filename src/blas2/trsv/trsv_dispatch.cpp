// The TRSV dispatchers: the driver of this processor's target, chosen on the
// first call, gets all eleven arguments unchanged.
#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "blas2/trsv/trsv.h"
#include "runtime/dispatch.h"

#define QVN_TRSV_ARGS_PASSED (uplo, trans, diag, n, a, lda, x, incx, uplo_len, trans_len, diag_len)

namespace qvn {

QVN_DISPATCHER(strsv, void, (QVN_TRSV_PARAMS(float)), QVN_TRSV_ARGS_PASSED)
QVN_DISPATCHER(ctrsv, void, (QVN_TRSV_PARAMS(float)), QVN_TRSV_ARGS_PASSED)

}  // namespace qvn

#undef QVN_TRSV_ARGS_PASSED
