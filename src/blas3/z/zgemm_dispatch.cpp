// The ZGEMM dispatcher: the variant of this processor, chosen on the first
// call (def and mc take zgemm_cbwr whenever the reproducibility mode is not
// OFF), then called directly.
#include "blas3/framework/level3.h"
#include "blas3/z/zgemm.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(zgemm, void, (QVN_GEMM_PARAMS(double)),
               (transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc))

}  // namespace qvn
