// The SGEMM dispatcher: the variant of this processor, chosen on the first
// call (def and mc take sgemm_cbwr whenever the reproducibility mode is not
// OFF), then called directly.
#include "blas3/framework/level3.h"
#include "blas3/s/sgemm.h"
#include "blas3/s/sl3x_members.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(sgemm, void,
               (QVN_GEMM_PARAMS(float)),
               (transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc))

}  // namespace qvn
