// The DGEMM dispatcher: the variant of this processor, chosen on the first
// call (def and mc take dgemm_cbwr whenever the reproducibility mode is not
// OFF), then called directly.
#include "blas3/framework/level3.h"
#include "blas3/d/dgemm.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(dgemm, void,
               (const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
                const double* b, const int64_t* ldb, const double* beta, double* c,
                const int64_t* ldc),
               (transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc))

}  // namespace qvn
