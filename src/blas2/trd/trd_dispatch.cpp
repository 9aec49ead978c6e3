// The dispatchers of the tridiagonal-reduction kernels: one slot each,
// filled from the CPU-type code on the first call. They have no reproducible
// column: the def and mc kernels serve codes 0 and 2 in every mode and read
// the mode themselves.
#include "blas2/level2.h"
#include "blas2/trd/trd.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(ssymv_trd, void, (QVN_SSYMV_TRD_ARGS),
               (uplo, n, k, alpha, a, lda, x, incx, beta, y, incy, uplo_len))
QVN_DISPATCHER(ssyr2_trd, void, (QVN_SSYR2_TRD_ARGS),
               (uplo, m, n, alpha, x, incx, y, incy, a, lda, uplo_len))

}  // namespace qvn
