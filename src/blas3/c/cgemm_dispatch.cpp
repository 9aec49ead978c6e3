// The CGEMM dispatcher: the variant of this processor, chosen on the first
// call (def and mc take cgemm_cbwr whenever the reproducibility mode is not
// OFF), then called directly.
#include "blas3/c/cgemm.h"
#include "blas3/framework/level3.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(cgemm, void,
               (QVN_GEMM_PARAMS(float)),
               (transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc))

}  // namespace qvn
